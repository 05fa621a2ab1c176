// Small text files for the platform tests: written with their folders, and
// read back with "<missing>" for a file that is not there.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"

namespace lk::testing {

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& path) {
  return platform::read_file(path).value_or("<missing>");
}

}  // namespace lk::testing
