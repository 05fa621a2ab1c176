// The closest existing folder at or above a path (made absolute from the
// current folder): where a path that is not made yet will live.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace lk::platform {

Result<std::filesystem::path> nearest_existing_folder(const std::filesystem::path& path);

}  // namespace lk::platform
