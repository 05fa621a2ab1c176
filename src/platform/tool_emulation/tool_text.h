// Text helpers shared by the emulated system tools.
#pragma once

#include <string>
#include <string_view>

#include "platform/tool_emulation/tool_output.h"

namespace lk::platform::emulation {

// True for "/name" or "-name", the name in any case: how the tools take options.
bool is_tool_option(std::string_view argument, std::string_view name);

// An output with exit code 1 and `message` on standard error.
ToolOutput tool_failure(std::string message, int exit_code = 1);

// "ERROR: Invalid syntax." and the usage hint that the tools print after it.
ToolOutput invalid_syntax(std::string_view usage_command);

// A '*' matches any run of characters, ASCII case ignored.
bool matches_wildcard(std::string_view pattern, std::string_view text);

}  // namespace lk::platform::emulation
