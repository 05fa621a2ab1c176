#include "platform/tool_emulation/tool_text.h"

#include "text/ascii.h"

namespace lk::platform::emulation {

bool is_tool_option(std::string_view argument, std::string_view name) {
  return argument.size() == name.size() + 1 && (argument[0] == '/' || argument[0] == '-') &&
         equal_ignoring_ascii_case(argument.substr(1), name);
}

ToolOutput tool_failure(std::string message, int exit_code) {
  return ToolOutput{exit_code, {}, std::move(message)};
}

ToolOutput invalid_syntax(std::string_view usage_command) {
  return tool_failure("ERROR: Invalid syntax.\r\nType \"" + std::string(usage_command) +
                      " /?\" for usage.\r\n");
}

bool matches_wildcard(std::string_view pattern, std::string_view text) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return equal_ignoring_ascii_case(pattern, text);
  const std::string_view head = pattern.substr(0, star);
  if (text.size() < head.size() || !equal_ignoring_ascii_case(head, text.substr(0, head.size())))
    return false;
  const std::string_view rest = pattern.substr(star + 1);
  for (std::size_t start = head.size(); start <= text.size(); ++start) {
    if (matches_wildcard(rest, text.substr(start))) return true;
  }
  return false;
}

}  // namespace lk::platform::emulation
