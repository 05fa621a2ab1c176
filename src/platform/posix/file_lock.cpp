#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"

namespace lk::platform {

// flock() locks the open file description: two opens of the same file, in
// one process or in two, exclude each other.
Result<FileLock> FileLock::acquire(const std::filesystem::path& lock_file) {
  UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd.valid()) return last_os_error();
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return FileLock(fd.release());
}

Result<std::optional<FileLock>> FileLock::try_acquire(const std::filesystem::path& lock_file) {
  UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd.valid()) return last_os_error();
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<FileLock>();
    if (errno != EINTR) return last_os_error();
  }
  return std::optional<FileLock>(FileLock(fd.release()));
}

// Closing the descriptor lets the lock go.
void FileLock::release() {
  if (m_handle == kNoHandle) return;
  UniqueFd closed(static_cast<int>(std::exchange(m_handle, kNoHandle)));
}

}  // namespace lk::platform
