#include "platform/real_path.h"

#include "platform/known_folders.h"

namespace lk::platform {

namespace fs = std::filesystem;

Result<fs::path> real_path(const fs::path& path) {
  Result<fs::path> absolute = absolute_from_current_folder(path);
  if (!absolute) return absolute.error();
  fs::path existing = *absolute;
  fs::path missing;
  for (;;) {
    Result<std::optional<fs::path>> resolved = resolve_existing_path(existing);
    if (!resolved) return resolved.error();
    if (*resolved || !existing.has_relative_path()) {
      fs::path real = (resolved->value_or(existing) / missing).lexically_normal();
      if (real.filename().empty() && real.has_relative_path()) real = real.parent_path();
      return real;
    }
    missing = missing.empty() ? existing.filename() : existing.filename() / missing;
    existing = existing.parent_path();
  }
}

}  // namespace lk::platform
