// The temporary file an updated game file is downloaded into: created new
// (never an existing file or a link) in the target's own folder as
// ".lkpatch-" and six random letters and digits, removed when dropped, and
// moved over the target only once its content has been checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lk {

class UpdateTempFile {
 public:
  // Fails with the system's error text.
  static Result<UpdateTempFile> create_in(const std::filesystem::path& folder);

  UpdateTempFile(UpdateTempFile&& other) noexcept;
  UpdateTempFile& operator=(UpdateTempFile&&) = delete;
  UpdateTempFile(const UpdateTempFile&) = delete;
  ~UpdateTempFile();

  const std::filesystem::path& path() const { return m_path; }

  Result<void> write(std::string_view bytes);

  // Closes the file and renames it over `target` (replacing a file there).
  // The temporary file is gone afterwards whatever the outcome.
  Result<void> move_over(const std::filesystem::path& target);

 private:
  UpdateTempFile(std::filesystem::path path, std::intptr_t handle);
  void close();

  // ".lkpatch-" and six random letters and digits; tried this many times.
  static std::string random_file_name();
  static constexpr int kNameAttempts = 32;

  std::filesystem::path m_path;
  std::intptr_t m_handle = -1;  // the system's file descriptor or handle; -1 once closed
};

}  // namespace lk
