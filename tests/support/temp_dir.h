// A fresh, uniquely named folder under the temp folder, removed with all its
// content when the object goes away. Safe for tests running in parallel.
#pragma once

#include <filesystem>

namespace lk::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace lk::test
