// A copy of the test child program under a name of its own, so that tests
// that look for (or kill) processes by image name touch only their own.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace lk::testing {

inline std::filesystem::path copy_test_child(const TempFolder& folder, const std::string& stem) {
  const std::filesystem::path copy = folder.path() / (stem + "-" + std::to_string(::getpid()) + ".exe");
  std::filesystem::copy_file(LK_TEST_CHILD, copy);
  return copy;
}

}  // namespace lk::testing
