#include "platform/tool_emulation/tasklist_tool.h"

#include <optional>

#include "platform/tool_emulation/process_filter.h"
#include "platform/tool_emulation/tool_text.h"
#include "text/ascii.h"

namespace lk::platform::emulation {

namespace {

constexpr std::string_view kNoMatch = "INFO: No tasks are running which match the specified criteria.\r\n";

enum class Format { Table, Csv };

struct TasklistCommand {
  std::vector<ProcessFilter> filters;
  Format format = Format::Table;
  bool no_header = false;
};

std::optional<TasklistCommand> parse_command(const std::vector<std::string>& arguments) {
  TasklistCommand command;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& option = arguments[index];
    const bool has_next = index + 1 < arguments.size();
    if (is_tool_option(option, "fi") && has_next) {
      std::optional<ProcessFilter> filter = ProcessFilter::parse(arguments[++index]);
      if (!filter) return std::nullopt;
      command.filters.push_back(std::move(*filter));
    } else if (is_tool_option(option, "fo") && has_next) {
      const std::string& format = arguments[++index];
      if (equal_ignoring_ascii_case(format, "csv")) {
        command.format = Format::Csv;
      } else if (equal_ignoring_ascii_case(format, "table")) {
        command.format = Format::Table;
      } else {
        return std::nullopt;
      }
    } else if (is_tool_option(option, "nh")) {
      command.no_header = true;
    } else {
      return std::nullopt;
    }
  }
  return command;
}

std::string csv_field(std::string_view text) {
  std::string field = "\"";
  for (const char c : text)
    field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

std::string padded(std::string_view text, std::size_t width, bool right_aligned) {
  std::string cell(text.substr(0, width));
  const std::string fill(width - cell.size(), ' ');
  return right_aligned ? fill + cell : cell + fill;
}

std::string table_row(std::string_view image, std::string_view pid, std::string_view session_name,
                      std::string_view session, std::string_view memory) {
  return padded(image, 25, false) + " " + padded(pid, 8, true) + " " + padded(session_name, 16, false) + " " +
         padded(session, 11, true) + " " + padded(memory, 12, true) + "\r\n";
}

std::string listing(const TasklistCommand& command, const std::vector<const ProcessEntry*>& rows) {
  std::string text;
  if (command.format == Format::Csv) {
    if (!command.no_header) text += "\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"\r\n";
    for (const ProcessEntry* row : rows) {
      text += csv_field(row->image_name) + "," + csv_field(std::to_string(row->pid)) + ",\"Console\",\"1\"," +
              csv_field(format_memory_usage(row->resident_kib)) + "\r\n";
    }
    return text;
  }
  text = "\r\n";
  if (!command.no_header) {
    text += table_row("Image Name", "PID", "Session Name", "Session#", "Mem Usage");
    text += std::string(25, '=') + " " + std::string(8, '=') + " " + std::string(16, '=') + " " +
            std::string(11, '=') + " " + std::string(12, '=') + "\r\n";
  }
  for (const ProcessEntry* row : rows) {
    text += table_row(row->image_name, std::to_string(row->pid), "Console", "1",
                      format_memory_usage(row->resident_kib));
  }
  return text;
}

}  // namespace

std::string format_memory_usage(std::uint64_t kib) {
  std::string digits = std::to_string(kib);
  for (std::size_t position = digits.size(); position > 3; position -= 3)
    digits.insert(position - 3, ",");
  return digits + " K";
}

ToolOutput run_tasklist(const std::vector<std::string>& arguments,
                        const std::vector<ProcessEntry>& processes) {
  const std::optional<TasklistCommand> command = parse_command(arguments);
  if (!command) return invalid_syntax("TASKLIST");
  std::vector<const ProcessEntry*> rows;
  for (const ProcessEntry& process : processes) {
    if (matches_all(command->filters, process)) rows.push_back(&process);
  }
  if (rows.empty()) return ToolOutput{0, std::string(kNoMatch), {}};
  return ToolOutput{0, listing(*command, rows), {}};
}

}  // namespace lk::platform::emulation
