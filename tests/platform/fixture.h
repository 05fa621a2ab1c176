// Reads a file of tests/fixtures/platform/ whole.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace lk::testing {

inline std::string platform_fixture(const std::string& name) {
  std::ifstream file(std::string(LK_FIXTURES_DIR) + "/platform/" + name, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace lk::testing
