#include "platform/real_path.h"

#include "platform/known_folders.h"
#include "platform/nearest_existing_folder.h"

namespace lk::platform {

namespace fs = std::filesystem;

Result<fs::path> real_path(const fs::path& path) {
  Result<fs::path> absolute = absolute_from_current_folder(path);
  if (!absolute) return absolute.error();
  Result<fs::path> existing = nearest_existing_folder(*absolute);
  if (!existing) return existing.error();
  Result<std::optional<fs::path>> resolved = resolve_existing_path(*existing);
  if (!resolved) return resolved.error();
  fs::path real =
      (resolved->value_or(*existing) / absolute->lexically_relative(*existing)).lexically_normal();
  if (real.filename().empty() && real.has_relative_path()) real = real.parent_path();
  return real;
}

}  // namespace lk::platform
