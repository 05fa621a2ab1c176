// Hashing a file: plain reads of large pieces from one descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crypto/sha256.h"

namespace lk::crypto {
namespace {

// The code is copied first because strerror may itself change errno.
Error last_os_error() {
  int code = errno;
  return Error::from_os(std::strerror(code), code);
}

}  // namespace

// Reads until end of file, cancellation or an error, and closes the descriptor on each of these
// ways out. The buffer must not be empty: a read of zero bytes returns 0, which counts as the end
// of the file.
Result<std::optional<std::string>> sha256_file_hex(const std::filesystem::path& path,
                                                   std::span<std::uint8_t> buffer,
                                                   const std::atomic<bool>& cancel) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return Error("failed to open " + path.string(), last_os_error());
  Sha256 hash;
  while (!cancel.load(std::memory_order_relaxed)) {
    ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
    // An interrupted read goes back through the loop condition, so cancellation is noticed there
    // too.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Taken before close(), which may overwrite errno.
      Error error = last_os_error();
      ::close(descriptor);
      return Error("failed to read " + path.string(), error);
    }
    if (got == 0) {
      ::close(descriptor);
      return std::optional<std::string>(hash.finish_hex());
    }
    hash.update(buffer.first(static_cast<std::size_t>(got)));
  }
  ::close(descriptor);
  return std::optional<std::string>();
}

}  // namespace lk::crypto
