// Small readers of reg and tasklist output, as the launcher's own modules
// read them, to check that what the emulation prints reads back.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace lk::testing {

inline std::vector<std::string> output_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The data of a "    Name    REG_TYPE    data" line, its blanks runs joined.
inline std::optional<std::string> reg_query_value(std::string_view listing, std::string_view name) {
  for (const std::string& line : output_lines(listing)) {
    std::istringstream words(line);
    std::string first, type, word, data;
    if (!(words >> first >> type) || first != name || !type.starts_with("REG_")) continue;
    while (words >> word)
      data += (data.empty() ? "" : " ") + word;
    if (!data.empty()) return data;
  }
  return std::nullopt;
}

// True when a CSV line's second field, unquoted and trimmed, is the pid.
inline bool tasklist_lists_pid(std::string_view listing, std::uint32_t pid) {
  for (const std::string& line : output_lines(listing)) {
    const std::size_t first = line.find(',');
    if (first == std::string::npos) continue;
    std::string field = line.substr(first + 1, line.find(',', first + 1) - first - 1);
    while (!field.empty() && field.front() == '"')
      field.erase(0, 1);
    while (!field.empty() && field.back() == '"')
      field.pop_back();
    if (field == std::to_string(pid)) return true;
  }
  return false;
}

}  // namespace lk::testing
