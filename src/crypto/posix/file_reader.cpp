/*
 * Wraps the POSIX descriptor calls behind FileReader. A failed call's errno becomes an Error at
 * once, before another call can change it, and the reader owns the descriptor until close().
 */
#include "crypto/file_reader.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/os_error.h"

namespace lk::crypto {

Result<FileReader> FileReader::open(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor out of programs the process starts.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return platform::last_os_error();
  return FileReader(descriptor);
}

bool FileReader::is_out_of_handles(const Error& error) {
  return error == platform::os_error(EMFILE) || error == platform::os_error(ENFILE);
}

std::size_t FileReader::open_limit() {
  constexpr std::size_t kMost = 65536;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  return static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, kMost));
}

void FileReader::close() {
  // The handle becomes -1 as it is closed, so a second close() does nothing.
  if (m_handle >= 0) ::close(static_cast<int>(std::exchange(m_handle, -1)));
}

Result<std::size_t> FileReader::read(std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(m_handle), buffer.data(), buffer.size());
    // May be fewer bytes than asked for; a read interrupted by a signal before any data is
    // repeated.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return platform::last_os_error();
  }
}

}  // namespace lk::crypto
