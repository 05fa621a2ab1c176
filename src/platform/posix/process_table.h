// The running processes as /proc shows them, in the terms tasklist uses.
#pragma once

#include <vector>

#include "platform/tool_emulation/process_entry.h"

namespace lk::platform::posix {

// Every process, in ascending pid order; processes that end while being
// read are left out. The image name is the file name of the program that
// was started (of the script, for a script), or the comm name when the
// program file cannot be read, as for kernel threads and other users'
// processes.
std::vector<emulation::ProcessEntry> list_processes();

}  // namespace lk::platform::posix
