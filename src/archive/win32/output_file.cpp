// The extraction's output files through the C runtime's descriptors, which
// keep OutputFile the same on every system. _O_EXCL makes the creation fail
// on anything that exists at the path, a link included.
#include "archive/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.h"
#include "text/path_text.h"

namespace lk::archive {

namespace {

// The C runtime keeps the system's own code of its last failure.
Error last_runtime_error() {
  return platform::os_error(static_cast<int>(_doserrno));
}

// The new file's descriptor, or -1 with errno set.
int open_new(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

}  // namespace

// Windows has no execute bit: `executable` changes nothing here.
Result<OutputFile> OutputFile::create_new(const std::filesystem::path& path, bool /*executable*/) {
  int descriptor = open_new(path);
  if (descriptor < 0) return Error("failed to create " + text::path_to_utf8(path), last_runtime_error());
  return OutputFile(descriptor);
}

Result<std::optional<OutputFile>> OutputFile::create_if_absent(const std::filesystem::path& path,
                                                               bool /*executable*/) {
  int descriptor = open_new(path);
  if (descriptor < 0 && errno == EEXIST) return std::optional<OutputFile>();
  if (descriptor < 0) return Error("failed to create " + text::path_to_utf8(path), last_runtime_error());
  return std::optional<OutputFile>(OutputFile(descriptor));
}

OutputFile::OutputFile(OutputFile&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (m_descriptor >= 0) ::_close(m_descriptor);
    m_descriptor = std::exchange(other.m_descriptor, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (m_descriptor >= 0) ::_close(m_descriptor);
}

Result<void> OutputFile::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1 << 24));
    const int wrote = ::_write(m_descriptor, bytes.data() + done, piece);
    if (wrote < 0) return Error("failed to write a file", last_runtime_error());
    done += static_cast<std::size_t>(wrote);
  }
  return ok();
}

Result<void> OutputFile::flush_to_disk() {
  if (::_commit(m_descriptor) != 0) return Error("failed to flush a file", last_runtime_error());
  return ok();
}

Result<void> OutputFile::close() {
  int descriptor = std::exchange(m_descriptor, -1);
  if (::_close(descriptor) != 0) return Error("failed to write a file", last_runtime_error());
  return ok();
}

}  // namespace lk::archive
