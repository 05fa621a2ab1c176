// The private folder on Linux: mkdir with mode 0700, then the folder opened
// without following a link and its owner and mode read from the open
// descriptor, so what is checked is what was opened.
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"
#include "text/path_text.h"

namespace lk::platform {

Result<void> open_private_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return last_os_error();
  const UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const Error not_private("folder is not private: " + text::path_to_utf8(path));
  if (!folder.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) return not_private;
    return last_os_error();
  }
  struct stat status {};
  if (::fstat(folder.get(), &status) != 0) return last_os_error();
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
    return not_private;
  return ok();
}

}  // namespace lk::platform
