// Removes a folder with everything in it, and nothing outside it.
//
// The walk never enters a symbolic link, a junction or any other name
// surrogate (on Windows a reparse point whose tag names another file; a cloud
// placeholder or a deduplicated file is an ordinary entry): it removes the
// link itself and leaves what the link points to. It never crosses into
// another file system or volume: a mount point met inside, or the root itself
// when it is mounted on its parent, is left in place with what it holds, and
// reported. Every entry that cannot be removed is reported with the system's
// error; the walk goes on with the others, and the folders that still hold
// something are left.
//
// Every step goes from a folder held open: on Linux relative to its
// descriptor, on Windows under handles held without delete sharing from the
// parent down, so no folder on the way can be swapped for a link meanwhile.
// Windows paths go to the system in their long "\\?\" form.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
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
  // Adds the other report's findings after this one's.
  void append(TreeRemoval other);
};

// Removes `root` and everything below it. A root that is a link is removed
// as a link; a missing root is nothing to do. Trailing separators are no
// part of the name: "link/" is the link. A root named "." or ".." is refused.
TreeRemoval remove_tree(const std::filesystem::path& root);

// A folder opened once for removals inside it: every entry is reached from
// it, never by the folder's path again.
class RemovalFolder {
 public:
  // Opens `folder` without following a link. A missing folder is nullopt; a
  // folder that is a link, a mount point on its parent or no folder at all
  // is refused with an error naming it.
  static Result<std::optional<RemovalFolder>> open(const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return m_path; }

  // The names of the folder's entries, as its listing gives them; an error
  // is the system's.
  Result<std::vector<std::filesystem::path>> entry_names() const;

  // Removes `entry`, one or more names below the folder, as remove_tree()
  // removes a root, checked for a mount against the folder that holds it.
  // A folder on the way that is a link or a mount point is not passed:
  // the entry is kept and reported. An absolute name, or one with "..", is
  // refused and reported. A missing entry is nothing to do.
  TreeRemoval remove(const std::filesystem::path& entry) const;

  // Removes the folder itself, which must be empty by then (and still be the
  // one opened); an error is the system's.
  Result<void> remove_itself();

 private:
  // The system's handles of the folder and of its parent.
  struct Handles;
  struct HandlesDeleter {
    void operator()(Handles* handles) const;
  };
  using HeldHandles = std::unique_ptr<Handles, HandlesDeleter>;

  RemovalFolder(std::filesystem::path path, HeldHandles handles)
      : m_path(std::move(path)), m_handles(std::move(handles)) {}

  std::filesystem::path m_path;
  HeldHandles m_handles;
};

}  // namespace lk::platform
