/*
 * Creates new files and writes them through POSIX descriptors. Both creating functions open the
 * path exclusively, so an OutputFile starts out as the owner of a file it made itself. The
 * descriptor is the whole state, -1 meaning none, and moving or closing gives it up so that it is
 * closed once. Callers write as often as needed, flush if the data must be durable, and close
 * last.
 */
#include "archive/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "archive/posix/os_error.h"

namespace lk::archive {
namespace {

// The new file's descriptor, or -1 with errno set.
int open_new(const std::filesystem::path& path, bool executable) {
  // The process's umask is taken off these: 022 leaves both as they are, 077 makes them 0700 and
  // 0600.
  const mode_t mode = executable ? 0755 : 0644;
  // O_EXCL tests and creates in one step, leaving no gap in which something else could appear at
  // the path.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace

Result<OutputFile> OutputFile::create_new(const std::filesystem::path& path, bool executable) {
  int descriptor = open_new(path, executable);
  if (descriptor < 0) return Error("failed to create " + path.string(), last_os_error());
  return OutputFile(descriptor);
}

Result<std::optional<OutputFile>> OutputFile::create_if_absent(const std::filesystem::path& path,
                                                               bool executable) {
  int descriptor = open_new(path, executable);
  if (descriptor < 0 && errno == EEXIST) return std::optional<OutputFile>();
  if (descriptor < 0) return Error("failed to create " + path.string(), last_os_error());
  return std::optional<OutputFile>(OutputFile(descriptor));
}

OutputFile::OutputFile(OutputFile&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, or its descriptor would leak.
    if (m_descriptor >= 0) ::close(m_descriptor);
    m_descriptor = std::exchange(other.m_descriptor, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (m_descriptor >= 0) ::close(m_descriptor);
}

Result<void> OutputFile::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(m_descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Error("failed to write a file", last_os_error());
    }
    // A write may take only part: of 100 bytes perhaps 60 now and 40 in the next round.
    done += static_cast<std::size_t>(wrote);
  }
  return ok();
}

Result<void> OutputFile::flush_to_disk() {
  if (::fsync(m_descriptor) != 0) return Error("failed to flush a file", last_os_error());
  return ok();
}

Result<void> OutputFile::close() {
  // Given up before the close, even if that fails: the number may soon belong to another file,
  // which the destructor must not close.
  int descriptor = std::exchange(m_descriptor, -1);
  if (::close(descriptor) != 0) return Error("failed to write a file", last_os_error());
  return ok();
}

}  // namespace lk::archive
