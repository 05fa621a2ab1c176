/*
 * Reports free and total bytes of the volume behind a path, asking about its nearest existing
 * folder.
 */
#include "platform/disk_space.h"

#include <windows.h>

#include "platform/nearest_existing_folder.h"
#include "platform/os_error.h"

namespace lk::platform {

Result<DiskSpace> disk_space(const std::filesystem::path& path) {
  Result<std::filesystem::path> folder = nearest_existing_folder(path);
  if (!folder) return folder.error();
  ULARGE_INTEGER available{}, total{};
  // `available` is what the calling user may use, which quotas can make smaller than the free
  // space.
  if (!::GetDiskFreeSpaceExW(folder->c_str(), &available, &total, nullptr)) return last_os_error();
  return DiskSpace{available.QuadPart, total.QuadPart};
}

}  // namespace lk::platform
