// Reads zip archives: the directory at open, then any entry's content on
// demand, streamed chunk by chunk into the caller's sink.
//
//   Result<ZipReader> zip = ZipReader::open_file(path);
//   if (!zip) return Error("failed to read the game archive", zip.error());
//   for (std::size_t i = 0; i < zip->entry_count(); ++i) {
//     Result<void> read = zip->read_entry(i, [&](std::span<const std::uint8_t> chunk) {
//       if (cancel.load()) return Result<void>(Error("operation cancelled"));
//       return output.write(chunk);
//     });
//   }
//
// A reader is immutable after open: any number of threads may read entries
// at once (each read uses its own decoder and positioned reads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "archive/byte_source.h"
#include "archive/central_directory.h"
#include "archive/zip_entry.h"
#include "base/result.h"

namespace lk::archive {

class ReadBuffers;  // whole_inflate.h

// Receives each decompressed chunk in order; an error stops the read and is
// returned from read_entry unchanged (this is how a caller cancels).
using ChunkSink = std::function<Result<void>(std::span<const std::uint8_t> chunk)>;

struct ReadOptions {
  // Stored and deflate entries whose stored and decompressed sizes are both
  // at most this are read and decompressed in one piece (libdeflate) and
  // reach the sink as one chunk; the others stream through chunks of the
  // same buffers (zlib for deflate). Each reading thread keeps up to twice
  // this much (at least two chunks), so the memory of a run is bounded by
  // its threads, whatever the entries.
  std::uint64_t whole_entry_bytes = 1 << 20;
  // The reading thread's buffers; none: this read's own.
  ReadBuffers* buffers = nullptr;
};

class ZipReader {
 public:
  static Result<ZipReader> open(std::shared_ptr<const ByteSource> source);
  static Result<ZipReader> open_file(const std::filesystem::path& path);

  std::size_t entry_count() const { return m_directory.entries.size(); }
  const ZipEntry& entry(std::size_t index) const { return m_directory.entries[index]; }
  const std::vector<ZipEntry>& entries() const { return m_directory.entries; }

  // Opens the entry without reading its content: refuses encrypted entries
  // and unknown methods and checks its local header.
  Result<void> check_entry(std::size_t index) const;

  // Streams the decompressed content into `sink`. Fails when the data is
  // damaged, when the output would grow past the declared size (checked
  // before the excess reaches the sink), when it ends short of it, and when
  // the CRC-32 of the whole content differs (after the last chunk was sunk).
  // An entry read in one piece is checked before it reaches the sink; when
  // any check fails it is read again streaming, so that the failure and
  // what the sink sees are the same on both paths. Its one chunk lives in
  // the options' buffers, as a streamed entry's chunks do, so a sink must
  // not read entries with them itself.
  Result<void> read_entry(std::size_t index, const ChunkSink& sink, const ReadOptions& options = {}) const;

  // The whole content in memory; entries declaring more than `max_bytes` fail.
  Result<std::vector<std::uint8_t>> read_entry_bytes(std::size_t index, std::uint64_t max_bytes) const;

 private:
  ZipReader(std::shared_ptr<const ByteSource> source, CentralDirectory directory);

  // The offset of the entry's compressed data.
  Result<std::uint64_t> locate_data(std::size_t index) const;

  // The one-piece path: the sink's outcome once the entry was read and
  // passed every check; none when it should be streamed instead.
  std::optional<Result<void>> read_whole(std::size_t index, std::uint64_t data, const ChunkSink& sink,
                                         std::uint64_t whole_entry_bytes, ReadBuffers& buffers) const;
  Result<void> read_streaming(std::size_t index, std::uint64_t data, const ChunkSink& sink,
                              std::uint64_t whole_entry_bytes, ReadBuffers& buffers) const;

  std::shared_ptr<const ByteSource> m_source;
  CentralDirectory m_directory;
};

}  // namespace lk::archive
