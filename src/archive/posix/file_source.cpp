// The file-backed ByteSource: one descriptor, read with pread so that
// concurrent readers never share a file position.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/byte_source.h"
#include "archive/posix/os_error.h"

namespace lk::archive {
namespace {

// Owns the descriptor, so a copy would close it twice. The size is the one seen at opening and is
// not refreshed.
class FileSource final : public ByteSource {
 public:
  FileSource(int descriptor, std::uint64_t size) : m_descriptor(descriptor), m_size(size) {}
  ~FileSource() override { ::close(m_descriptor); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const override { return m_size; }

  Result<void> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset > m_size || out.size() > m_size - offset) return Error("read past the end of the archive");
    std::size_t done = 0;
    // pread may return less than asked for, so the loop goes on until the span is full: success
    // means every byte of it was read.
    while (done < out.size()) {
      ssize_t got =
          ::pread(m_descriptor, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        // A signal came before anything was read, so the same range is tried again.
        if (errno == EINTR) continue;
        return Error("failed to read the archive", last_os_error());
      }
      // The range lies within the size seen at opening, so an early end means the file got
      // shorter. Without this return the loop would never end.
      if (got == 0) return Error("the archive file shrank while it was read");
      done += static_cast<std::size_t>(got);
    }
    return ok();
  }

 private:
  int m_descriptor;
  std::uint64_t m_size;
};

}  // namespace

Result<std::shared_ptr<const ByteSource>> open_file_source(const std::filesystem::path& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return Error("failed to open " + path.string(), last_os_error());
  struct stat info {};
  // Asks the open descriptor, not the path, which might name another file by now.
  if (::fstat(descriptor, &info) != 0) {
    // Taken before the close, which may change errno.
    Error error = last_os_error();
    ::close(descriptor);
    return Error("failed to open " + path.string(), error);
  }
  // Pipes and devices have no usable st_size, and pread fails on a pipe.
  if (!S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return Error("failed to open " + path.string() + ": not a regular file");
  }
  // From here the FileSource closes the descriptor.
  return std::shared_ptr<const ByteSource>(
      std::make_shared<FileSource>(descriptor, static_cast<std::uint64_t>(info.st_size)));
}

}  // namespace lk::archive
