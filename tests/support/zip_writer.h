// Writes zip archives for tests and benchmarks (target lk_zip_writer),
// including deliberately broken ones: every field a reader checks can be
// set to lie.
//
//   ZipWriter zip(stream);
//   zip.add({.name = "Game/Game.exe", .content = bytes, .method = CompressionMethod::zstd});
//   zip.finish();
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/zip_entry.h"

namespace lk::test {

struct ZipWriterEntry {
  std::string name{};  // stored byte for byte
  std::string content{};
  archive::CompressionMethod method = archive::CompressionMethod::deflate;
  bool utf8_name = true;         // general-purpose flag bit 11
  bool zip64 = false;            // zip64 extra fields even when the sizes would fit
  bool data_descriptor = false;  // sizes and CRC after the data (flag bit 3)
  bool descriptor_signature = true;
  bool encrypted_flag = false;                   // flag bit 0; the content stays plain
  std::optional<std::uint16_t> method_number{};  // written instead of `method` (AES 99, unknown ones)
  std::optional<std::uint32_t> crc32{};          // a wrong CRC-32
  std::optional<std::uint64_t> declared_size{};  // a lying uncompressed size
  std::optional<std::uint32_t> unix_mode{};      // made on Unix with this mode (0120777 makes a link)
};

class ZipWriter {
 public:
  explicit ZipWriter(std::ostream& out) : m_out(out) {}

  void add(const ZipWriterEntry& entry);
  // Writes the central directory and the end records; zip64 end records
  // when any entry used zip64 or when `force_zip64_end` is set.
  void finish(bool force_zip64_end = false);

 private:
  struct Written {
    ZipWriterEntry entry;
    std::uint32_t crc32;
    std::uint64_t compressed_size;
    std::uint64_t uncompressed_size;
    std::uint64_t offset;
  };

  std::ostream& m_out;
  std::uint64_t m_position = 0;
  std::vector<Written> m_written;
};

// The compressed form of `content` as the method stores it in a zip entry.
std::string compress_for_zip(archive::CompressionMethod method, const std::string& content);

// A whole archive in memory.
std::vector<std::uint8_t> build_zip(const std::vector<ZipWriterEntry>& entries, bool force_zip64_end = false);

// A whole archive written to `path`.
void write_zip(const std::filesystem::path& path, const std::vector<ZipWriterEntry>& entries,
               bool force_zip64_end = false);

}  // namespace lk::test
