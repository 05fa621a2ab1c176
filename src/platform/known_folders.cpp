// The parts of known_folders.h that are the same on every system.
#include "platform/known_folders.h"

#include "platform/os_error.h"

namespace lk::platform {

namespace fs = std::filesystem;

Result<fs::path> current_program_folder() {
  Result<fs::path> program = current_program_path();
  if (!program) return program.error();
  return program->parent_path();
}

Result<fs::path> current_working_folder() {
  // With an error code, a deleted working folder comes back as an Error instead of an exception.
  std::error_code error;
  fs::path folder = fs::current_path(error);
  if (error) return os_error(error.value());
  return folder;
}

Result<fs::path> absolute_from_current_folder(const fs::path& path) {
  // Returned before the working folder is asked for, so its failure cannot affect an absolute
  // path.
  if (path.is_absolute()) return path;
  Result<fs::path> current = current_working_folder();
  if (!current) return current.error();
  // Joined without tidying: "../a" below "/home/ana" gives "/home/ana/../a".
  return *current / path;
}

}  // namespace lk::platform
