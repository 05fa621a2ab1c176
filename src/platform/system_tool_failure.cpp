#include <string>

#include "platform/system_tools.h"
#include "text/unicode_text.h"

namespace lk::platform {

std::optional<std::string> system_tool_failure(const SystemToolOutput& output) {
  if (output.exit_code == 0) return std::nullopt;
  std::string_view said = text::trim_unicode(output.standard_error);
  if (said.empty()) said = text::trim_unicode(output.standard_output);
  std::string failure = "exit code " + std::to_string(output.exit_code);
  if (!said.empty()) failure += ": " + std::string(said);
  return failure;
}

}  // namespace lk::platform
