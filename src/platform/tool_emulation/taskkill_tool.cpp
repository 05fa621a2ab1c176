#include "platform/tool_emulation/taskkill_tool.h"

#include <charconv>
#include <optional>

#include "platform/tool_emulation/tool_text.h"

namespace lk::platform::emulation {

namespace {

struct TaskkillCommand {
  std::vector<std::string> image_names;
  std::vector<std::string> pids;
  bool force = false;
};

std::optional<TaskkillCommand> parse_command(const std::vector<std::string>& arguments) {
  TaskkillCommand command;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& option = arguments[index];
    const bool has_next = index + 1 < arguments.size();
    if (is_tool_option(option, "im") && has_next) {
      command.image_names.push_back(arguments[++index]);
    } else if (is_tool_option(option, "pid") && has_next) {
      command.pids.push_back(arguments[++index]);
    } else if (is_tool_option(option, "f")) {
      command.force = true;
    } else {
      return std::nullopt;
    }
  }
  return command;
}

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class Killer {
 public:
  Killer(bool force, const ProcessEnder& end_process) : m_force(force), m_end_process(end_process) {}

  // `image_name` is empty when the process was named by its pid.
  void end(std::uint32_t pid, const std::string& image_name) {
    const EndOutcome outcome = m_end_process(pid, m_force);
    const std::string subject = image_name.empty() ? "process" : "process \"" + image_name + "\"";
    if (outcome == EndOutcome::NotFound) {
      not_found(image_name.empty() ? std::to_string(pid) : image_name);
    } else if (outcome == EndOutcome::Denied) {
      m_output.standard_error += "ERROR: The process with PID " + std::to_string(pid) +
                                 " could not be terminated.\r\nReason: Access is denied.\r\n";
      m_failed = true;
    } else if (m_force) {
      m_output.standard_output +=
          "SUCCESS: The " + subject + " with PID " + std::to_string(pid) + " has been terminated.\r\n";
    } else {
      m_output.standard_output +=
          "SUCCESS: Sent termination signal to the " + subject + " with PID " + std::to_string(pid) + ".\r\n";
    }
  }

  void not_found(const std::string& name) {
    m_output.standard_error += "ERROR: The process \"" + name + "\" not found.\r\n";
    m_missing = true;
  }

  ToolOutput finish() {
    m_output.exit_code = m_failed ? 1 : m_missing ? 128 : 0;
    return std::move(m_output);
  }

 private:
  bool m_force;
  const ProcessEnder& m_end_process;
  ToolOutput m_output;
  bool m_failed = false;
  bool m_missing = false;
};

}  // namespace

ToolOutput run_taskkill(const std::vector<std::string>& arguments, const std::vector<ProcessEntry>& processes,
                        std::uint32_t own_pid, const ProcessEnder& end_process) {
  const std::optional<TaskkillCommand> command = parse_command(arguments);
  if (!command) return invalid_syntax("TASKKILL");
  if (command->image_names.empty() && command->pids.empty()) {
    return tool_failure(
        "ERROR: Invalid syntax. Neither /FI nor /PID nor /IM were specified.\r\nType \"TASKKILL /?\" for "
        "usage.\r\n");
  }
  Killer killer(command->force, end_process);
  for (const std::string& text : command->pids) {
    const std::optional<std::uint32_t> pid = parse_pid(text);
    if (!pid) return invalid_syntax("TASKKILL");
    bool listed = false;
    for (const ProcessEntry& process : processes)
      listed = listed || process.pid == *pid;
    if (listed) {
      killer.end(*pid, {});
    } else {
      killer.not_found(text);
    }
  }
  for (const std::string& name : command->image_names) {
    bool matched = false;
    for (const ProcessEntry& process : processes) {
      if (process.pid == own_pid || !matches_wildcard(name, process.image_name)) continue;
      matched = true;
      killer.end(process.pid, process.image_name);
    }
    if (!matched) killer.not_found(name);
  }
  return killer.finish();
}

}  // namespace lk::platform::emulation
