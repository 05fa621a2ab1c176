// The emulation of taskkill.exe: /PID n and /IM name (with '*' wildcards),
// repeatable, and /F. With /F the process is killed (SIGKILL); without it
// it is asked to end (SIGTERM), as taskkill asks a Windows program to close.
// The emulation never ends the process it runs in through /IM, as the real
// program never ends itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/process_table.h"
#include "platform/system_tools.h"

namespace lk::platform::posix {

// Sends the signal; answers 0 or the errno value.
using SignalSender = std::function<int(std::uint32_t pid, int signal)>;

SystemToolOutput run_taskkill(const std::vector<std::string>& arguments,
                              const std::vector<ProcessEntry>& processes, std::uint32_t own_pid,
                              const SignalSender& send_signal);

}  // namespace lk::platform::posix
