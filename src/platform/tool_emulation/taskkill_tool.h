// The emulation of taskkill.exe: /PID n and /IM name (with '*' wildcards),
// repeatable, and /F. With /F the process is ended at once; without it it
// is asked to end, as taskkill asks a Windows program to close. The
// emulation never ends the process it runs in through /IM, as the real
// program never ends itself. How a process is ended is the caller's (a
// signal on Linux, TerminateProcess in the test prefix's taskkill.exe).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/tool_emulation/process_entry.h"
#include "platform/tool_emulation/tool_output.h"

namespace lk::platform::emulation {

enum class EndOutcome { Ended, NotFound, Denied };

// Ends the process (`force`: at once) or asks it to end.
using ProcessEnder = std::function<EndOutcome(std::uint32_t pid, bool force)>;

ToolOutput run_taskkill(const std::vector<std::string>& arguments, const std::vector<ProcessEntry>& processes,
                        std::uint32_t own_pid, const ProcessEnder& end_process);

}  // namespace lk::platform::emulation
