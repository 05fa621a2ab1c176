/*
 * Waits for a process to end by running tasklist repeatedly and searching its CSV output for the
 * pid. Each round of wait_for_pid_exit makes one query and pauses if the process is still listed.
 * Deadline and pauses both go through the given Clock, so the caller controls time.
 */
#include "updater/pid_wait.h"

#include <string>

#include "platform/process.h"
#include "platform/system_tools.h"
#include "process/tasklist_csv.h"
#include "text/ascii.h"

namespace lk::updater {
namespace {

using namespace std::chrono_literals;

}  // namespace

bool tasklist_output_has_pid(std::string_view output, std::uint32_t pid) {
  const std::string wanted = std::to_string(pid);
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::vector<std::string> fields = tasklist_csv_fields(line);
    // With no matching process tasklist prints a notice instead of a row, so output alone proves
    // nothing and the field itself must match.
    if (fields.size() >= 2 && trim_blanks(fields[1]) == wanted) return true;
  }
  return false;
}

bool tasklist_has_pid(std::uint32_t pid) {
  const Result<platform::SystemToolOutput> listed = platform::run_system_tool(
      "tasklist", {"/FI", "PID eq " + std::to_string(pid), "/FO", "CSV", "/NH"}, platform::kCreateNoWindow);
  return listed && tasklist_output_has_pid(listed->standard_output, pid);
}

Result<void> wait_for_pid_exit(std::uint32_t pid, platform::Clock& clock, std::chrono::seconds limit,
                               std::string_view timeout_text) {
  const auto deadline = clock.steady_now() + limit;
  for (;;) {
    // Tested before the query, so a limit of zero fails without asking tasklist at all.
    if (clock.steady_now() >= deadline) return Error(std::string(timeout_text) + std::to_string(pid));
    if (!tasklist_has_pid(pid)) break;
    clock.sleep_for(250ms);
  }
  // This pause is not counted against the limit and also applies when the first query already
  // finds the process gone.
  clock.sleep_for(500ms);
  return ok();
}

Result<void> wait_for_pid_exit(std::uint32_t pid, platform::Clock& clock) {
  return wait_for_pid_exit(pid, clock, 120s, "timed out waiting for pid ");
}

}  // namespace lk::updater
