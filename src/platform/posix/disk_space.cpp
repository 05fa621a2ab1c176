#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include "platform/known_folders.h"
#include "platform/os_error.h"

namespace lk::platform {

namespace {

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

}  // namespace

Result<DiskSpace> disk_space(const fs::path& path) {
  Result<fs::path> folder = nearest_existing_folder(path);
  if (!folder) return folder.error();
  struct statvfs volume {};
  if (::statvfs(folder->c_str(), &volume) != 0) return last_os_error();
  const std::uint64_t block = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
  return DiskSpace{block * volume.f_bavail, block * volume.f_blocks};
}

}  // namespace lk::platform
