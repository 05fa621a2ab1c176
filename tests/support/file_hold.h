// A file held in place, so that removing it fails the way the system fails
// the removal of a file in use: on Linux the immutable flag (chattr +i,
// which only some file systems keep, and only for root), on Windows an open
// handle that does not share deletion.
//
//   FileHold hold(folder / "locked.dat");
//   if (!hold.held()) GTEST_SKIP() << "this file system cannot hold a file in place";
#pragma once

#include <cstdint>
#include <filesystem>

namespace lk::test {

class FileHold {
 public:
  explicit FileHold(std::filesystem::path file);
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;
  ~FileHold() { release(); }

  bool held() const { return m_held; }
  // Lets the file go; true when it is free again (or was never held).
  bool release();

 private:
  std::filesystem::path m_file;
  bool m_held = false;
  std::intptr_t m_handle = 0;  // Windows: the open handle
};

}  // namespace lk::test
