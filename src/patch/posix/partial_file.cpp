/*
 * Writes a file through a buffer of its own, straight to a POSIX descriptor. Small pieces gather
 * in the buffer and reach the file when it would overflow, when a large piece follows, or on
 * closing. The object owns the descriptor, and -1 marks one that was moved from or closed. Write
 * errors can surface on a later append or only in close(), so a caller has to check both.
 */
#include "patch/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.h"

namespace lk {
namespace {

// Few large writes instead of one per network chunk; a chunk this large or
// larger is written as it comes, without a copy into the buffer.
constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::size_t kDirectWriteBytes = 64 * 1024;

// A write may take only part of the bytes, so the loop goes on with the rest; EINTR means nothing
// was written and the same bytes are tried again.
Result<void> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(descriptor, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return platform::last_os_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return ok();
}

}  // namespace

Result<PartialFile> PartialFile::open(const std::filesystem::path& path, Open how) {
  int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
  if (how == Open::append_existing) {
    // Without O_CREAT, appending to a file that is missing fails instead of starting an empty one.
    flags |= O_APPEND;
  } else {
    struct stat status {};
    // O_NOFOLLOW would make the open fail on a link, so the link itself is removed first; its
    // target stays untouched.
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && ::unlink(path.c_str()) != 0) {
      return platform::last_os_error();
    }
    flags |= O_CREAT | O_TRUNC;
  }
  const int descriptor = ::open(path.c_str(), flags, 0644);
  if (descriptor < 0) return platform::last_os_error();
  return PartialFile(descriptor);
}

PartialFile::PartialFile(int descriptor) : m_descriptor(descriptor) {
  m_buffer.reserve(kBufferBytes);
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_buffer(std::move(other.m_buffer)) {}

PartialFile::~PartialFile() {
  // An error from this last write is lost here; close() is the way to learn of it.
  if (m_descriptor < 0) return;
  (void)write_buffer();
  ::close(m_descriptor);
}

Result<void> PartialFile::write_buffer() {
  Result<void> written = write_all(m_descriptor, m_buffer);
  m_buffer.clear();
  return written;
}

Result<void> PartialFile::append(std::string_view bytes) {
  // Buffered bytes go out before a large piece so that the file keeps the order of the calls. With
  // 1,000,000 bytes waiting, a piece of 50,000 would pass 1,048,576: the buffer is written, then
  // the piece is buffered.
  if (m_buffer.size() + bytes.size() > kBufferBytes || bytes.size() >= kDirectWriteBytes) {
    if (Result<void> written = write_buffer(); !written) return written;
  }
  if (bytes.size() >= kDirectWriteBytes) return write_all(m_descriptor, bytes);
  m_buffer.append(bytes);
  return ok();
}

Result<void> PartialFile::restart() {
  m_buffer.clear();
  if (::ftruncate(m_descriptor, 0) != 0) return platform::last_os_error();
  return ok();
}

Result<void> PartialFile::close() {
  Result<void> written = write_buffer();
  // The descriptor is given up before closing, so the destructor won't close it again even when
  // this fails; an earlier write error takes precedence over the close error.
  const int descriptor = std::exchange(m_descriptor, -1);
  if (::close(descriptor) != 0 && written) return platform::last_os_error();
  return written;
}

}  // namespace lk
