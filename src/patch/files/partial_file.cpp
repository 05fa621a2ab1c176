// The buffering of the partial file; posix/ and win32/ write and close it.
#include "patch/files/partial_file.h"

#include <utility>

namespace lk {
namespace {

// Few large writes instead of one per network chunk; a chunk this large or
// larger is written as it comes, without a copy into the buffer.
constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::size_t kDirectWriteBytes = 64 * 1024;

}  // namespace

PartialFile::PartialFile(std::intptr_t handle) : m_handle(handle) {
  m_buffer.reserve(kBufferBytes);
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_buffer(std::move(other.m_buffer)) {}

PartialFile::~PartialFile() {
  if (m_handle == -1) return;
  (void)write_buffer();
  (void)close_handle();
}

Result<void> PartialFile::write_buffer() {
  Result<void> written = write_through(m_buffer);
  m_buffer.clear();
  return written;
}

Result<void> PartialFile::append(std::string_view bytes) {
  if (m_buffer.size() + bytes.size() > kBufferBytes || bytes.size() >= kDirectWriteBytes) {
    if (Result<void> written = write_buffer(); !written) return written;
  }
  if (bytes.size() >= kDirectWriteBytes) return write_through(bytes);
  m_buffer.append(bytes);
  return ok();
}

Result<void> PartialFile::close() {
  Result<void> written = write_buffer();
  Result<void> closed = close_handle();
  return written ? closed : written;
}

}  // namespace lk
