/*
 * Opens, writes and closes the partial file through a POSIX descriptor for the shared buffering
 * code, and reports each failure as the system's error.
 */
#include "patch/files/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.h"

namespace lk {

Result<PartialFile> PartialFile::open(const std::filesystem::path& path, Open how) {
  int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
  if (how == Open::append_existing) {
    flags |= O_APPEND;
  } else {
    // O_NOFOLLOW below would make the open fail on a link, so a fresh start unlinks it first; the
    // link's target stays untouched.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && ::unlink(path.c_str()) != 0) {
      return platform::last_os_error();
    }
    flags |= O_CREAT | O_TRUNC;
  }
  const int descriptor = ::open(path.c_str(), flags, 0644);
  if (descriptor < 0) return platform::last_os_error();
  return PartialFile(descriptor);
}

Result<void> PartialFile::write_through(std::string_view bytes) {
  // write() may take only part of the bytes: 10 bytes with 4 written leave 6 for the next round.
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(static_cast<int>(m_handle), bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return platform::last_os_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return ok();
}

Result<void> PartialFile::close_handle() {
  // The member becomes -1 before close() can fail, so the destructor never closes the descriptor a
  // second time.
  const int descriptor = static_cast<int>(std::exchange(m_handle, -1));
  if (::close(descriptor) != 0) return platform::last_os_error();
  return ok();
}

}  // namespace lk
