// What an emulated system tool answers: its exit code and output, as
// run_system_tool() (platform/system_tools.h) hands them on.
#pragma once

#include <string>

namespace lk::platform::emulation {

struct ToolOutput {
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

}  // namespace lk::platform::emulation
