// One running process in the terms tasklist and taskkill use.
#pragma once

#include <cstdint>
#include <string>

namespace lk::platform::emulation {

struct ProcessEntry {
  std::uint32_t pid = 0;
  // The file name of the program that was started, as Windows names a
  // process's image ("Emberwake.exe").
  std::string image_name;
  std::uint64_t resident_kib = 0;
};

}  // namespace lk::platform::emulation
