// A fresh folder under the system temp folder, removed with its contents
// when the test ends; unique per test and per process so tests run in parallel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "text/path_text.h"

namespace lk::test {

class TempFolder {
 public:
  TempFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "lk";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() / ("lk-" + name + "-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / text::utf8_to_path(name); }

 private:
  std::filesystem::path m_path;
};

}  // namespace lk::test
