// One entry of a zip archive's central directory, as the reader decoded it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lk::archive {

// Compression methods of the zip format that this reader knows by number.
enum class CompressionMethod : std::uint16_t {
  stored = 0,
  deflate = 8,
  bzip2 = 12,
  zstd = 93,
  aes = 99,  // WinZip AES encryption; the real method hides in an extra field
};

struct ZipEntry {
  std::string name;      // UTF-8: as stored when flagged UTF-8, converted from CP437 otherwise
  std::string raw_name;  // the bytes as stored in the central directory
  std::uint16_t made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
  std::uint32_t external_attributes = 0;

  // The name ends with "/" or "\".
  bool is_folder() const;
  // Traditional or strong encryption, or the AES method.
  bool is_encrypted() const;
  // The Unix mode when the entry was made on a Unix-like host and carries one.
  std::optional<std::uint32_t> unix_mode() const;
  // A symbolic link; its content is the link target, never to be written as is.
  bool is_symbolic_link() const;
};

}  // namespace lk::archive
