// A file read once from start to end, in pieces the caller chooses. The
// system's own calls (posix/, win32/); no buffering of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace lk::crypto {

class FileReader {
 public:
  // The errors are the system's; the caller names the file.
  static Result<FileReader> open(const std::filesystem::path& path);

  // Whether an error of open() says that no descriptor or handle is left,
  // in the process or the system: the file itself may be fine.
  static bool is_out_of_handles(const Error& error);

  // How many files the process may hold open at once: its soft limit of
  // descriptors (POSIX; at most 65536), or a number that large where the
  // system has no such limit worth minding (Windows).
  static std::size_t open_limit();

  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Up to `buffer.size()` bytes; 0 at the end of the file.
  Result<std::size_t> read(std::span<std::uint8_t> buffer);

 private:
  explicit FileReader(std::intptr_t handle) : m_handle(handle) {}
  void close();

  // A descriptor (POSIX) or a HANDLE (Windows); -1 when closed.
  std::intptr_t m_handle = -1;
};

}  // namespace lk::crypto
