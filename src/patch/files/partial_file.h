// The file a game archive is downloaded into: opened for appending or
// created empty, written through a buffer, never through a link (a link at
// its place is refused when resuming and replaced when starting afresh).
// Failures carry the system's text alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lk {

class PartialFile {
 public:
  enum class Open {
    append_existing,  // fails when the file has vanished
    create_empty,     // empties a file of that name
  };

  static Result<PartialFile> open(const std::filesystem::path& path, Open how);

  PartialFile(PartialFile&& other) noexcept;
  PartialFile& operator=(PartialFile&&) = delete;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  ~PartialFile();  // writes what is buffered and closes, without reporting

  // Appends the bytes; they reach the file when the buffer fills and at
  // close().
  Result<void> append(std::string_view bytes);

  // Writes what is buffered and closes the file.
  Result<void> close();

 private:
  explicit PartialFile(std::intptr_t handle);
  Result<void> write_buffer();

  // The system's side (posix/, win32/): the whole bytes at the file's end,
  // the file closed (m_handle is -1 afterwards).
  Result<void> write_through(std::string_view bytes);
  Result<void> close_handle();

  std::intptr_t m_handle = -1;  // the system's file descriptor or handle; -1 once closed
  std::string m_buffer;
};

}  // namespace lk
