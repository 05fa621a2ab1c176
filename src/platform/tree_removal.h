// Removes a folder with everything in it, and nothing outside it.
//
// The walk never enters a symbolic link, a junction or any other reparse
// point: it removes the link itself and leaves what the link points to. It
// never crosses into another file system or volume: a mount point met inside
// is left in place with what it holds, and reported. Every entry that cannot
// be removed is reported with the system's error; the walk goes on with the
// others, and the folders that still hold something are left.
#pragma once

#include <filesystem>
#include <vector>

#include "base/result.h"

namespace lk::platform {

struct TreeRemovalFailure {
  std::filesystem::path path;
  Error error;
};

struct TreeRemoval {
  // Mounted file systems (on Windows, volumes mounted in a folder) that were
  // left in place.
  std::vector<std::filesystem::path> mount_points;
  // Entries that could not be removed.
  std::vector<TreeRemovalFailure> failures;

  // True when the whole tree is gone.
  bool complete() const { return mount_points.empty() && failures.empty(); }
  // Success when complete(); otherwise the first failure's system error, or
  // "a mounted file system is left in place: <path>" when only mount points
  // kept the tree.
  Result<void> outcome() const;
};

// Removes `root` and everything below it. A root that is a link is removed
// as a link; a missing root is nothing to do.
TreeRemoval remove_tree(const std::filesystem::path& root);

}  // namespace lk::platform
