#include "platform/nearest_existing_folder.h"

#include "platform/known_folders.h"

namespace lk::platform {

namespace fs = std::filesystem;

Result<fs::path> nearest_existing_folder(const fs::path& path) {
  fs::path candidate = path;
  if (candidate.is_relative()) {
    Result<fs::path> current = current_working_folder();
    if (!current) return current.error();
    candidate = *current / candidate;
  }
  std::error_code error;
  while (!fs::exists(candidate, error) && candidate.has_relative_path())
    candidate = candidate.parent_path();
  return candidate;
}

}  // namespace lk::platform
