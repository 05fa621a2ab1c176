// Identities from fstat() and lstat(); the final path from resolve_existing_path().
#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/real_path.h"

namespace lk::platform {

namespace fs = std::filesystem;

Result<FolderIdentity> folder_identity(const fs::path& folder) {
  const UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.valid()) return last_os_error();
  struct stat status {};
  if (::fstat(opened.get(), &status) != 0) return last_os_error();
  Result<std::optional<fs::path>> resolved = resolve_existing_path(folder);
  if (!resolved) return resolved.error();
  if (!*resolved) return os_error(ENOENT);
  return FolderIdentity{std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino), **resolved};
}

bool same_entry(const fs::path& first, const fs::path& second) {
  struct stat one {};
  struct stat other {};
  return ::lstat(first.c_str(), &one) == 0 && ::lstat(second.c_str(), &other) == 0 &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace lk::platform
