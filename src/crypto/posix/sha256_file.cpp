// Hashing a file: plain reads of large pieces from one descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "crypto/sha256.h"

namespace lk::crypto {
namespace {

Error last_os_error() {
  int code = errno;
  return Error::from_os(std::strerror(code), code);
}

}  // namespace

Result<std::string> sha256_file_hex(const std::filesystem::path& path, std::size_t chunk_bytes) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return Error("failed to open " + path.string(), last_os_error());
  std::vector<std::uint8_t> buffer(chunk_bytes == 0 ? 1 : chunk_bytes);
  Sha256 hash;
  while (true) {
    ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Error error = last_os_error();
      ::close(descriptor);
      return Error("failed to read " + path.string(), error);
    }
    if (got == 0) break;
    hash.update(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
  ::close(descriptor);
  return hash.finish_hex();
}

}  // namespace lk::crypto
