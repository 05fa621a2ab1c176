// The updater programs' command line: options looked up by exact name, the
// process id to wait for, and the quoting of selfrenew's elevated restart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::updater {

inline constexpr std::string_view kInvalidPidMessage = "invalid --pid";

// The argument right after the first one that equals `flag` (the program's
// own path is looked at too). "missing {flag}" when no argument equals it,
// "missing value for {flag}" when it is the last one.
Result<std::string> arg_value(const std::vector<std::string>& arguments, std::string_view flag);

// True when an argument equals `flag`.
bool has_flag(const std::vector<std::string>& arguments, std::string_view flag);

// Decimal digits after at most one leading "+", up to 4294967295; nothing
// else (no blanks, no "-", not empty).
std::optional<std::uint32_t> parse_pid(std::string_view text);

// The "--pid" option read and parsed: arg_value's errors, or "invalid --pid".
Result<std::uint32_t> pid_option(const std::vector<std::string>& arguments);

// "--zip", "--target" and "--pid" (parsed at once), read in this order,
// the first error ending the reading: both updaters' plain options.
struct ArchiveOptions {
  std::string zip;
  std::string target;
  std::uint32_t pid = 0;
};
Result<ArchiveOptions> archive_options(const std::vector<std::string>& arguments);

}  // namespace lk::updater
