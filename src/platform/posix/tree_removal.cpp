// The tree removal on Linux: every step goes through descriptors of folders
// opened without following links, so an entry swapped for a link during the
// walk is never entered, and every folder is checked for a mount before it
// is entered.
#include "platform/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"

namespace lk::platform {

namespace {

namespace fs = std::filesystem;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What an entry itself is, without following a link or mounting anything.
bool describe(int folder_fd, const char* name, struct statx& status) {
  return ::statx(folder_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &status) ==
         0;
}

// A folder that another file system is mounted on, or a bind mount of a
// folder of the same one.
bool is_mount(const struct statx& status, dev_t tree_device) {
  if ((status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
    return true;
  return makedev(status.stx_dev_major, status.stx_dev_minor) != tree_device;
}

std::vector<std::string> entry_names(int folder_fd, const fs::path& folder, TreeRemoval& report) {
  std::vector<std::string> names;
  DIR* listing = ::fdopendir(::dup(folder_fd));
  if (listing == nullptr) {
    report.failures.push_back({folder, last_os_error()});
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

class TreeWalk {
 public:
  TreeWalk(dev_t device, TreeRemoval& report) : m_device(device), m_report(report) {}

  // Removes everything in the open folder; true when it is empty after.
  bool empty_folder(int folder_fd, const fs::path& folder) {
    const std::size_t problems = problem_count();
    for (const std::string& name : entry_names(folder_fd, folder, m_report))
      remove_entry(folder_fd, folder / name, name.c_str());
    return problem_count() == problems;
  }

 private:
  void remove_entry(int parent_fd, const fs::path& path, const char* name) {
    struct statx status {};
    if (!describe(parent_fd, name, status)) {
      if (errno != ENOENT) m_report.failures.push_back({path, last_os_error()});
      return;
    }
    if (!S_ISDIR(status.stx_mode)) {
      unlink(parent_fd, path, name, 0);
      return;
    }
    if (is_mount(status, m_device)) {
      m_report.mount_points.push_back(path);
      return;
    }
    UniqueFd folder(::openat(parent_fd, name, kFolderFlags));
    if (!folder.valid()) {
      m_report.failures.push_back({path, last_os_error()});
      return;
    }
    struct stat opened {};
    if (::fstat(folder.get(), &opened) != 0 || opened.st_ino != status.stx_ino || opened.st_dev != m_device) {
      // Replaced between the look and the opening: left for the caller.
      m_report.failures.push_back({path, os_error(EAGAIN)});
      return;
    }
    const bool emptied = empty_folder(folder.get(), path);
    folder.reset();
    if (emptied) unlink(parent_fd, path, name, AT_REMOVEDIR);
  }

  void unlink(int parent_fd, const fs::path& path, const char* name, int flags) {
    if (::unlinkat(parent_fd, name, flags) != 0 && errno != ENOENT)
      m_report.failures.push_back({path, last_os_error()});
  }

  std::size_t problem_count() const { return m_report.failures.size() + m_report.mount_points.size(); }

  dev_t m_device;
  TreeRemoval& m_report;
};

}  // namespace

TreeRemoval remove_tree(const fs::path& root) {
  TreeRemoval report;
  struct statx status {};
  if (!describe(AT_FDCWD, root.c_str(), status)) {
    if (errno != ENOENT) report.failures.push_back({root, last_os_error()});
    return report;
  }
  if (!S_ISDIR(status.stx_mode)) {
    if (::unlink(root.c_str()) != 0 && errno != ENOENT) report.failures.push_back({root, last_os_error()});
    return report;
  }
  UniqueFd folder(::open(root.c_str(), kFolderFlags));
  struct stat opened {};
  if (!folder.valid() || ::fstat(folder.get(), &opened) != 0) {
    report.failures.push_back({root, last_os_error()});
    return report;
  }
  const bool emptied = TreeWalk(opened.st_dev, report).empty_folder(folder.get(), root);
  folder.reset();
  if (emptied && ::rmdir(root.c_str()) != 0 && errno != ENOENT)
    report.failures.push_back({root, last_os_error()});
  return report;
}

}  // namespace lk::platform
