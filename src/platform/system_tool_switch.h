// Whether run_system_tool() may start a tool (and the Windows message box
// its "powershell"): always, except where a test made it unstartable
// (set_system_tool_startable_for_testing() or the variable
// kUnstartableToolsVariableForTesting) or refusing in a development build.
#pragma once

#include <optional>
#include <string_view>

#include "platform/system_tools.h"

namespace lk::platform {

bool system_tool_startable(std::string_view name);

// The refusal a test set for the tool (set_system_tool_refusing_for_testing),
// which run_system_tool() answers instead of running it; nullopt otherwise.
std::optional<SystemToolOutput> system_tool_refusal(std::string_view name);

}  // namespace lk::platform
