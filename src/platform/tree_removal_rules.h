// The rules of the tree removal, pure functions tested on every system.
#pragma once

#include <cstdint>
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

// True when a Windows entry with these file attributes and reparse tag is a
// link to another file: a reparse point whose tag is a name surrogate
// (symbolic links, junctions, volume mount points). A reparse point with
// another tag (a cloud placeholder, a deduplicated file) is the entry
// itself. One whose tag is unknown (0) is taken for a link: the safe side.
bool is_link_entry(std::uint32_t attributes, std::uint32_t reparse_tag);

}  // namespace lk::platform
