/*
 * Climbs from the absolute path through its parents until one exists. The root has no relative
 * part, which ends the loop even when nothing was found.
 */
#include "platform/nearest_existing_folder.h"

#include "platform/known_folders.h"

namespace lk::platform {

namespace fs = std::filesystem;

Result<fs::path> nearest_existing_folder(const fs::path& path) {
  Result<fs::path> absolute = absolute_from_current_folder(path);
  if (!absolute) return absolute.error();
  fs::path candidate = *absolute;
  std::error_code error;
  while (!fs::exists(candidate, error) && candidate.has_relative_path())
    candidate = candidate.parent_path();
  return candidate;
}

}  // namespace lk::platform
