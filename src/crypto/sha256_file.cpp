// Hashing a whole file: plain reads of large pieces through the caller's
// buffer.
#include <atomic>
#include <vector>

#include "crypto/file_reader.h"
#include "crypto/sha256.h"
#include "text/path_text.h"

namespace lk::crypto {

// A piece shorter than the buffer does not end the file; a read of 0 bytes does. The buffer must
// therefore not be empty, or the first read would pass for the end.
Result<std::optional<std::string>> sha256_file_hex(FileReader& file, std::span<std::uint8_t> buffer,
                                                   const std::atomic<bool>& cancel) {
  Sha256 hash;
  // Relaxed order is enough, as no other data is read on the strength of the flag.
  while (!cancel.load(std::memory_order_relaxed)) {
    Result<std::size_t> got = file.read(buffer);
    if (!got) return std::move(got).error();
    if (*got == 0) return std::optional<std::string>(hash.finish_hex());
    hash.update(buffer.first(*got));
  }
  return std::optional<std::string>();
}

Result<std::optional<std::string>> sha256_file_hex(const std::filesystem::path& path,
                                                   std::span<std::uint8_t> buffer,
                                                   const std::atomic<bool>& cancel) {
  Result<FileReader> file = FileReader::open(path);
  // The path is added here, since the overload for an open file does not know it.
  if (!file) return Error("failed to open " + text::path_to_utf8(path), std::move(file).error());
  Result<std::optional<std::string>> digest = sha256_file_hex(*file, buffer, cancel);
  if (!digest) return Error("failed to read " + text::path_to_utf8(path), std::move(digest).error());
  return digest;
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path, std::size_t chunk_bytes) {
  // A chunk size of 0 becomes 1, so that reads can make progress.
  std::vector<std::uint8_t> buffer(chunk_bytes == 0 ? 1 : chunk_bytes);
  const std::atomic<bool> never_cancelled{false};
  Result<std::optional<std::string>> digest = sha256_file_hex(path, buffer, never_cancelled);
  if (!digest) return std::move(digest).error();
  // The flag is never set, so a successful result holds a digest and the inner optional can be
  // dereferenced unchecked.
  return std::move(**digest);
}

}  // namespace lk::crypto
