// SHA-256 (FIPS 180-4), fed in pieces or all at once.
//
//   Sha256 hash;
//   hash.update(chunk);          // as often as needed
//   std::string digest = hash.finish_hex();
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lk::crypto {

class FileReader;

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);

  // Ends the computation; the object starts afresh afterwards.
  Sha256Digest finish();
  // The digest as 64 lower-case hexadecimal digits.
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// Hashes a whole file, reading it in pieces of `chunk_bytes`.
Result<std::string> sha256_file_hex(const std::filesystem::path& path, std::size_t chunk_bytes = 1 << 20);

// Hashes a whole file through `buffer`, which a caller hashing many files
// reuses (a piece that stays in the core's cache is hashed fastest). The
// flag is tested before each read; when it is set the answer is none.
Result<std::optional<std::string>> sha256_file_hex(const std::filesystem::path& path,
                                                   std::span<std::uint8_t> buffer,
                                                   const std::atomic<bool>& cancel);

// The same for a file already open, read from where it stands; the errors
// are the reader's own.
Result<std::optional<std::string>> sha256_file_hex(FileReader& file, std::span<std::uint8_t> buffer,
                                                   const std::atomic<bool>& cancel);

// Lower-case hexadecimal text of any bytes.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace lk::crypto
