// The real place of a path: every symbolic link and junction on the way
// resolved, so that a decision about a folder is made about the folder
// itself, however its path was spelled.
#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace lk::platform {

// The path of the existing entry at `absolute` with every link, junction,
// "." and ".." resolved (Linux: realpath; Windows: the final path of an open
// handle), or none when nothing is there. Other failures carry the system's
// text.
Result<std::optional<std::filesystem::path>> resolve_existing_path(const std::filesystem::path& absolute);

// `path` made absolute from the current folder, its longest existing part
// resolved by resolve_existing_path() and the missing rest added as
// written ("." and ".." taken lexically), without a trailing separator.
Result<std::filesystem::path> real_path(const std::filesystem::path& path);

}  // namespace lk::platform
