#include "platform/posix/tool_text.h"

namespace lk::platform::posix {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    if (lower(a[index]) != lower(b[index])) return false;
  }
  return true;
}

bool is_tool_option(std::string_view argument, std::string_view name) {
  return argument.size() == name.size() + 1 && (argument[0] == '/' || argument[0] == '-') &&
         equals_ignoring_case(argument.substr(1), name);
}

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

SystemToolOutput tool_failure(std::string message, int exit_code) {
  return SystemToolOutput{exit_code, {}, std::move(message)};
}

SystemToolOutput invalid_syntax(std::string_view usage_command) {
  return tool_failure("ERROR: Invalid syntax.\r\nType \"" + std::string(usage_command) +
                      " /?\" for usage.\r\n");
}

bool matches_wildcard(std::string_view pattern, std::string_view text) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return equals_ignoring_case(pattern, text);
  const std::string_view head = pattern.substr(0, star);
  if (text.size() < head.size() || !equals_ignoring_case(head, text.substr(0, head.size()))) return false;
  const std::string_view rest = pattern.substr(star + 1);
  for (std::size_t start = head.size(); start <= text.size(); ++start) {
    if (matches_wildcard(rest, text.substr(start))) return true;
  }
  return false;
}

}  // namespace lk::platform::posix
