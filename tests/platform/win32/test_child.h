// The child helper program (child_helper.cpp), built beside the tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/known_folders.h"
#include "platform/process.h"

namespace lk::testing {

inline std::filesystem::path test_child_path() {
  return lk::platform::current_program_folder().value() / "platform_test_child.exe";
}

inline lk::platform::ProcessOptions test_child(std::vector<std::string> arguments) {
  return {.program = test_child_path(), .arguments = std::move(arguments)};
}

}  // namespace lk::testing
