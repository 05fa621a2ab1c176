// The name rules of the tree removal, the same on every system.
#pragma once

#include <filesystem>
#include <vector>

#include "base/result.h"

namespace lk::platform {

// The error of an entry left in place because it is a link, or a link is on
// the way to it: "refused to remove through a link: <link>".
Error link_refusal(const std::filesystem::path& link);

// `path` without its trailing separators ("a/b/" is "a/b"); a root stays.
std::filesystem::path without_trailing_separators(const std::filesystem::path& path);

// A root the removal may name: its last name is neither "." nor "..", which
// would name a folder other than the one the path seems to end in.
Result<void> check_root_name(const std::filesystem::path& root);

// The names of `entry` below a folder, or an error when it is absolute, empty
// or holds "..". "." names and empty ones (a trailing separator) are skipped.
Result<std::vector<std::filesystem::path>> entry_steps(const std::filesystem::path& entry);

}  // namespace lk::platform
