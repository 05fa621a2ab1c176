// The rules of the tree removal, pure functions tested on every system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"
#include "platform/tree_removal.h"

namespace lk::platform {

// The error of an entry left in place because it is a link, or a link is on
// the way to it: "refused to remove through a link: <link>".
Error link_refusal(const std::filesystem::path& link);

// The root that `given` names, without its trailing separators ("a/b/" is
// "a/b"), or the refusal of one whose last name is "." or "..", which would
// name a folder other than the one the path seems to end in.
Result<std::filesystem::path> removal_root(const std::filesystem::path& given);

// The names of `entry` below a folder: the folders on the way and the last
// name. An error when it is absolute, empty or holds ".."; "." names and
// empty ones (a trailing separator) are skipped.
struct EntrySteps {
  std::vector<std::filesystem::path> way;
  std::filesystem::path last;
};
Result<EntrySteps> entry_steps(const std::filesystem::path& entry);

// The report of a removal that failed before it began.
TreeRemoval failed_removal(const std::filesystem::path& path, Error error);

// True when a Windows entry with these file attributes and reparse tag is a
// link to another file: a reparse point whose tag is a name surrogate
// (symbolic links, junctions, volume mount points). A reparse point with
// another tag (a cloud placeholder, a deduplicated file) is the entry
// itself. One whose tag is unknown (0) is taken for a link: the safe side.
bool is_link_entry(std::uint32_t attributes, std::uint32_t reparse_tag);

}  // namespace lk::platform
