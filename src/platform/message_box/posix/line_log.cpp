/*
 * Appends a line to a shared log and returns how many line feeds stood before it, which makes the
 * first line number 0. Locking, counting and writing use one descriptor, and the lock is held from
 * before the count until the function returns, so two processes cannot take the same number.
 */
#include "platform/message_box/line_log.h"

#if LK_DEVELOPMENT_BUILD

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"

namespace lk::platform {

namespace {

Result<void> lock_exclusively(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    // A signal can interrupt the wait for the lock; the wait then starts again.
    if (errno != EINTR) return last_os_error();
  }
  return ok();
}

Result<std::size_t> count_line_feeds(int fd) {
  std::size_t count = 0;
  char buffer[8192];
  off_t offset = 0;
  for (;;) {
    // pread leaves the descriptor's own position alone; O_APPEND puts the write at the end in any
    // case.
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return last_os_error();
    if (got == 0) return count;
    count += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
    offset += got;
  }
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return last_os_error();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok();
}

}  // namespace

Result<std::size_t> append_numbered_line(const std::filesystem::path& file, std::string_view line) {
  const UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd.valid()) return Error("opening " + file.string(), last_os_error());
  // The lock goes with the descriptor when it is closed.
  if (Result<void> locked = lock_exclusively(fd.get()); !locked)
    return Error("locking " + file.string(), locked.error());
  Result<std::size_t> earlier = count_line_feeds(fd.get());
  if (!earlier) return Error("reading " + file.string(), earlier.error());
  std::string record(line);
  // Numbers go by line feeds, so one inside `line` would shift the numbers of later lines.
  record += '\n';
  if (Result<void> written = write_all(fd.get(), record); !written)
    return Error("writing " + file.string(), written.error());
  return *earlier;
}

}  // namespace lk::platform

#endif
