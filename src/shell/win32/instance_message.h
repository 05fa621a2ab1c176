// What a later start of the launcher sends to the first one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::shell::win32 {

struct InstanceStart {
  std::vector<std::string> args;  // program path first
  std::string cwd;
  bool operator==(const InstanceStart&) const = default;
};

// The pipe message: a 4-byte little-endian length, then JSON
// {"args": [...], "cwd": "..."}.
std::string encode_instance_start(const InstanceStart& start);
// Decodes one whole message; refuses a wrong length, text that is not that
// JSON, and anything longer than k_instance_message_limit.
Result<InstanceStart> decode_instance_start(std::string_view message);
inline constexpr std::size_t k_instance_message_limit = 1024 * 1024;
// The length of the JSON that the message's first four bytes announce.
std::size_t instance_message_length(std::string_view message);

}  // namespace lk::shell::win32
