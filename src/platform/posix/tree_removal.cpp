// The tree removal on Linux: every step goes through descriptors of folders
// opened without following links, starting from the root's parent, so an
// entry swapped for a link during the walk is never entered, and every entry
// is checked for a mount before it is touched.
#include "platform/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/tree_removal_rules.h"
#include "text/path_text.h"

namespace lk::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What an entry itself is, without following a link or mounting anything.
bool describe(int folder_fd, const char* name, struct statx& status) {
  return ::statx(folder_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &status) ==
         0;
}

dev_t device_of(const struct statx& status) {
  return makedev(status.stx_dev_major, status.stx_dev_minor);
}

// An entry that another file system is mounted on, or a bind mount of a
// folder or file of the same one.
bool is_mount(const struct statx& status, dev_t tree_device) {
  if ((status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
    return true;
  return device_of(status) != tree_device;
}

// Opens the folder `name` of `parent_fd` that `seen` described, or an
// invalid descriptor with errno set (EAGAIN when something else is there by
// now).
UniqueFd open_seen_folder(int parent_fd, const char* name, const struct statx& seen) {
  UniqueFd folder(::openat(parent_fd, name, kFolderFlags));
  struct stat opened {};
  if (!folder.valid()) return folder;
  if (::fstat(folder.get(), &opened) != 0) return UniqueFd();
  if (opened.st_ino != seen.stx_ino || opened.st_dev != device_of(seen)) {
    errno = EAGAIN;
    return UniqueFd();
  }
  return folder;
}

Result<std::vector<fs::path>> list_folder(int folder_fd) {
  std::vector<fs::path> names;
  DIR* listing = ::fdopendir(::dup(folder_fd));
  if (listing == nullptr) return last_os_error();
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int failure = errno;
  ::closedir(listing);
  if (failure != 0) return os_error(failure);
  return names;
}

class TreeWalk {
 public:
  TreeWalk(dev_t device, TreeRemoval& report) : m_device(device), m_report(report) {}

  // Removes the entry `name` of the open folder, which `path` names.
  void remove_entry(int parent_fd, const fs::path& path, const char* name) {
    struct statx status {};
    if (!describe(parent_fd, name, status)) {
      if (errno != ENOENT) m_report.failures.push_back({path, last_os_error()});
      return;
    }
    if (is_mount(status, m_device)) {
      m_report.mount_points.push_back(path);
      return;
    }
    if (!S_ISDIR(status.stx_mode)) {
      unlink(parent_fd, path, name, 0);
      return;
    }
    UniqueFd folder = open_seen_folder(parent_fd, name, status);
    if (!folder.valid()) {
      // Gone, or replaced between the look and the opening: left for the
      // caller.
      if (errno != ENOENT) m_report.failures.push_back({path, last_os_error()});
      return;
    }
    const bool emptied = empty_folder(folder.get(), path);
    folder.reset();
    if (emptied) unlink(parent_fd, path, name, AT_REMOVEDIR);
  }

 private:
  // Removes everything in the open folder; true when it is empty after.
  bool empty_folder(int folder_fd, const fs::path& folder) {
    Result<std::vector<fs::path>> names = list_folder(folder_fd);
    if (!names) {
      m_report.failures.push_back({folder, names.error()});
      return false;
    }
    const std::size_t problems = problem_count();
    for (const fs::path& name : *names)
      remove_entry(folder_fd, folder / name, name.c_str());
    return problem_count() == problems;
  }

  void unlink(int parent_fd, const fs::path& path, const char* name, int flags) {
    if (::unlinkat(parent_fd, name, flags) != 0 && errno != ENOENT)
      m_report.failures.push_back({path, last_os_error()});
  }

  std::size_t problem_count() const { return m_report.failures.size() + m_report.mount_points.size(); }

  dev_t m_device;
  TreeRemoval& m_report;
};

// The folder that holds `path` (its links followed: they are the caller's
// way to it), and its device.
Result<std::pair<UniqueFd, dev_t>> open_parent(const fs::path& path) {
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat status {};
  if (!folder.valid() || ::fstat(folder.get(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::pair<UniqueFd, dev_t>{UniqueFd(), 0};
    return Error(text::path_to_utf8(parent), last_os_error());
  }
  return std::pair<UniqueFd, dev_t>{std::move(folder), status.st_dev};
}

}  // namespace

TreeRemoval remove_tree(const fs::path& given_root) {
  const Result<fs::path> root = removal_root(given_root);
  if (!root) return failed_removal(given_root, root.error());
  Result<std::pair<UniqueFd, dev_t>> parent = open_parent(*root);
  if (!parent) return failed_removal(given_root, parent.error());
  TreeRemoval report;
  if (parent->first.valid())
    TreeWalk(parent->second, report).remove_entry(parent->first.get(), *root, root->filename().c_str());
  return report;
}

struct RemovalFolder::Handles {
  UniqueFd parent;
  UniqueFd folder;
  fs::path name;
  dev_t device = 0;
};

void RemovalFolder::HandlesDeleter::operator()(Handles* handles) const {
  delete handles;
}

Result<std::optional<RemovalFolder>> RemovalFolder::open(const fs::path& given_folder) {
  const Result<fs::path> root = removal_root(given_folder);
  if (!root) return root.error();
  const fs::path& folder = *root;
  Result<std::pair<UniqueFd, dev_t>> parent = open_parent(folder);
  if (!parent) return parent.error();
  if (!parent->first.valid()) return std::optional<RemovalFolder>();
  HeldHandles handles(new Handles());
  handles->parent = std::move(parent->first);
  handles->name = folder.filename();
  const std::string shown = text::path_to_utf8(folder);
  struct statx status {};
  if (!describe(handles->parent.get(), handles->name.c_str(), status)) {
    if (errno == ENOENT) return std::optional<RemovalFolder>();
    return Error(shown, last_os_error());
  }
  if (S_ISLNK(status.stx_mode)) return link_refusal(folder);
  if (!S_ISDIR(status.stx_mode)) return Error(shown, os_error(ENOTDIR));
  if (is_mount(status, parent->second)) return Error("a mounted file system is left in place: " + shown);
  handles->folder = open_seen_folder(handles->parent.get(), handles->name.c_str(), status);
  if (!handles->folder.valid()) return Error(shown, last_os_error());
  handles->device = device_of(status);
  return std::optional<RemovalFolder>(RemovalFolder(folder, std::move(handles)));
}

Result<std::vector<fs::path>> RemovalFolder::entry_names() const {
  return list_folder(m_handles->folder.get());
}

TreeRemoval RemovalFolder::remove(const fs::path& entry) const {
  const Result<EntrySteps> steps = entry_steps(entry);
  if (!steps) return failed_removal(m_path / entry, steps.error());
  TreeRemoval report;
  int parent_fd = m_handles->folder.get();
  UniqueFd held;
  fs::path path = m_path;
  for (const fs::path& step : steps->way) {
    path /= step;
    struct statx status {};
    if (!describe(parent_fd, step.c_str(), status)) {
      if (errno != ENOENT && errno != ENOTDIR) report.failures.push_back({path, last_os_error()});
      return report;
    }
    if (S_ISLNK(status.stx_mode)) {
      report.failures.push_back({m_path / entry, link_refusal(path)});
      return report;
    }
    if (!S_ISDIR(status.stx_mode)) return report;
    if (is_mount(status, m_handles->device)) {
      report.mount_points.push_back(path);
      return report;
    }
    UniqueFd next = open_seen_folder(parent_fd, step.c_str(), status);
    if (!next.valid()) {
      if (errno != ENOENT) report.failures.push_back({path, last_os_error()});
      return report;
    }
    held = std::move(next);
    parent_fd = held.get();
  }
  TreeWalk(m_handles->device, report).remove_entry(parent_fd, path / steps->last, steps->last.c_str());
  return report;
}

Result<void> RemovalFolder::remove_itself() {
  struct statx status {};
  struct stat opened {};
  if (::fstat(m_handles->folder.get(), &opened) != 0) return last_os_error();
  if (!describe(m_handles->parent.get(), m_handles->name.c_str(), status)) {
    if (errno == ENOENT) return ok();
    return last_os_error();
  }
  // Only the folder that was opened goes, never one put in its place.
  if (status.stx_ino != opened.st_ino || device_of(status) != opened.st_dev) return os_error(EAGAIN);
  if (::unlinkat(m_handles->parent.get(), m_handles->name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
    return last_os_error();
  return ok();
}

}  // namespace lk::platform
