// Waiting for the launcher to end, seen through tasklist (the system's
// program on Windows, its emulation elsewhere).
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "platform/clock.h"

namespace lk::updater {

// True when a line of tasklist's "/FO CSV /NH" output names the process in
// its second field (quotes, then white space, trimmed; "01234" is not 1234).
bool tasklist_output_has_pid(std::string_view output, std::uint32_t pid);

// Asks tasklist about the process; one that cannot be started says not
// running. Never fails.
bool tasklist_has_pid(std::uint32_t pid);

// Polls every 250 ms until tasklist no longer sees the process, then waits
// 500 ms more. Fails with `timeout_text` followed by the pid once `limit`
// has passed.
Result<void> wait_for_pid_exit(std::uint32_t pid, platform::Clock& clock, std::chrono::seconds limit,
                               std::string_view timeout_text);

// selfrenew's wait: 120 seconds, "timed out waiting for pid {}".
Result<void> wait_for_pid_exit(std::uint32_t pid, platform::Clock& clock);

}  // namespace lk::updater
