// Free and total bytes of the volume that holds a path.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace lk::platform {

struct DiskSpace {
  // The bytes this user may still write (space kept for the system excluded).
  std::uint64_t free_bytes = 0;
  std::uint64_t total_bytes = 0;
};

// The space of the volume holding `path`. A path that does not exist yet
// answers for the volume of its nearest existing folder, so a planned
// install folder can be asked about before it is made.
Result<DiskSpace> disk_space(const std::filesystem::path& path);

}  // namespace lk::platform
