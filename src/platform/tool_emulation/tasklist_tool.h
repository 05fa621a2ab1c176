// The emulation of tasklist.exe: /FI filters on the image name and the
// process id, /FO TABLE or CSV, /NH, over the process list the caller gives.
#pragma once

#include <string>
#include <vector>

#include "platform/tool_emulation/process_entry.h"
#include "platform/tool_emulation/tool_output.h"

namespace lk::platform::emulation {

ToolOutput run_tasklist(const std::vector<std::string>& arguments,
                        const std::vector<ProcessEntry>& processes);

// "12,345 K": a size in KiB with thousands separators, as tasklist writes it.
std::string format_memory_usage(std::uint64_t kib);

}  // namespace lk::platform::emulation
