// The running processes as /proc shows them, in the terms tasklist uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lk::platform::posix {

struct ProcessEntry {
  std::uint32_t pid = 0;
  // The file name of the program that was started (of the script, for a
  // script), or the comm name when the program file cannot be read, as for
  // kernel threads and other users' processes.
  std::string image_name;
  std::uint64_t resident_kib = 0;
};

// Every process, in ascending pid order; processes that end while being
// read are left out.
std::vector<ProcessEntry> list_processes();

}  // namespace lk::platform::posix
