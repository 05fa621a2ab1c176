/*
 * Measures the volume that a path is on or will be on; statvfs needs a path that exists, so the
 * nearest existing one stands in.
 */
#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include "platform/nearest_existing_folder.h"
#include "platform/os_error.h"

namespace lk::platform {

Result<DiskSpace> disk_space(const std::filesystem::path& path) {
  Result<std::filesystem::path> folder = nearest_existing_folder(path);
  if (!folder) return folder.error();
  struct statvfs volume {};
  if (::statvfs(folder->c_str(), &volume) != 0) return last_os_error();
  const std::uint64_t block = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
  // f_bavail counts the blocks open to ordinary users: 1000 blocks of 4096 bytes give 4096000
  // bytes.
  return DiskSpace{block * volume.f_bavail, block * volume.f_blocks};
}

}  // namespace lk::platform
