// Whether run_system_tool() may start a tool (and the Windows message box
// its "powershell"): always, except where a test made it unstartable
// (set_system_tool_startable_for_testing() or the variable
// kUnstartableToolsVariableForTesting) in a development build.
#pragma once

#include <string_view>

namespace lk::platform {

bool system_tool_startable(std::string_view name);

}  // namespace lk::platform
