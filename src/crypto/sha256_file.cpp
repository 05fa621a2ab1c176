// Hashing a file in one call: the reads of the system's own file (posix/,
// win32/) into a buffer of the asked size, never cancelled.
#include <atomic>
#include <vector>

#include "crypto/sha256.h"

namespace lk::crypto {

Result<std::string> sha256_file_hex(const std::filesystem::path& path, std::size_t chunk_bytes) {
  std::vector<std::uint8_t> buffer(chunk_bytes == 0 ? 1 : chunk_bytes);
  const std::atomic<bool> never_cancelled{false};
  Result<std::optional<std::string>> digest = sha256_file_hex(path, buffer, never_cancelled);
  if (!digest) return std::move(digest).error();
  return std::move(**digest);
}

}  // namespace lk::crypto
