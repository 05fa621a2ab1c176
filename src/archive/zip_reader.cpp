/*
 * Opens zip archives and hands the content of their entries to a sink. Opening reads the central
 * directory once; after that the source and the directory are only read, and working memory comes
 * from the caller's ReadOptions or lives for one call. Reading an entry first locates its data
 * through the local header, then tries to handle it in one piece, and falls back to streaming,
 * which also finds the exact error. Entry indexes are not range-checked, so callers must pass
 * valid ones.
 */
#include "archive/zip_reader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "archive/crc32.h"
#include "archive/decoder.h"
#include "archive/field_reader.h"
#include "archive/whole_inflate.h"
#include "archive/zip_format.h"

namespace lk::archive {
namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;

Error entry_error(std::string_view what, const ZipEntry& entry) {
  return Error(std::string(what) + " in zip entry \"" + entry.name + "\"");
}

}  // namespace

ZipReader::ZipReader(std::shared_ptr<const ByteSource> source, CentralDirectory directory)
    : m_source(std::move(source)), m_directory(std::move(directory)) {}

// The source must not be null: it is dereferenced for the directory before it moves into the
// reader.
Result<ZipReader> ZipReader::open(std::shared_ptr<const ByteSource> source) {
  Result<CentralDirectory> directory = read_central_directory(*source);
  if (!directory) return std::move(directory).error();
  return ZipReader(std::move(source), std::move(*directory));
}

Result<ZipReader> ZipReader::open_file(const std::filesystem::path& path) {
  Result<std::shared_ptr<const ByteSource>> source = open_file_source(path);
  if (!source) return std::move(source).error();
  return open(std::move(*source));
}

// Reads the local header but no content, so success says nothing about the CRC-32 or whether the
// method can be decoded.
Result<void> ZipReader::check_entry(std::size_t index) const {
  Result<std::uint64_t> data = locate_data(index);
  if (!data) return std::move(data).error();
  return ok();
}

// Returns the offset of the compressed bytes. The local header has to be read for it, because its
// extra field may differ in length from the central one.
Result<std::uint64_t> ZipReader::locate_data(std::size_t index) const {
  const ZipEntry& entry = m_directory.entries[index];
  if (entry.is_encrypted()) return entry_error("encrypted entries are not supported", entry);
  std::uint8_t header[kLocalHeaderSize];
  Result<void> read = m_source->read_at(entry.local_header_offset, header);
  if (!read) return Error(entry_error("failed to read the local header", entry).message(), read.error());
  FieldReader fields(header);
  if (fields.u32() != kLocalHeaderSignature) return entry_error("bad local header", entry);
  // With the signature's 4 bytes this leads to offset 26, where the two lengths are. The skipped
  // fields include the sizes and the CRC-32, which are taken from the central directory instead.
  fields.take(22);
  std::uint16_t name_length = fields.u16();
  std::uint16_t extra_length = fields.u16();
  // Compared with raw_name because the conversion to UTF-8 can change the length of name.
  if (name_length != entry.raw_name.size()) {
    return entry_error("local header disagrees with the central directory", entry);
  }
  std::uint64_t data = entry.local_header_offset + kLocalHeaderSize + name_length + extra_length;
  std::uint64_t limit = m_directory.data_limits[index];
  // A header at 1000 with an 8-byte name and no extra field puts the data at 1038. With a limit of
  // 1100, 62 compressed bytes fit and 63 fail. Testing data > limit first keeps the subtraction
  // from wrapping.
  if (data > limit || limit - data < entry.compressed_size) {
    return entry_error("entry data overlaps the next entry", entry);
  }
  return data;
}

Result<void> ZipReader::read_entry(std::size_t index, const ChunkSink& sink,
                                   const ReadOptions& options) const {
  Result<std::uint64_t> data = locate_data(index);
  if (!data) return std::move(data).error();
  // Stays empty when the caller lends buffers; otherwise it must live as long as the reference
  // below.
  std::optional<ReadBuffers> own_buffers;
  ReadBuffers& buffers = options.buffers != nullptr ? *options.buffers : own_buffers.emplace();
  std::optional<Result<void>> whole = read_whole(index, *data, sink, options.whole_entry_bytes, buffers);
  if (whole) return std::move(*whole);
  return read_streaming(index, *data, sink, options.whole_entry_bytes, buffers);
}

// Returns nullopt, with the sink not yet called, for an entry it does not take and for any failed
// read, inflation or CRC-32, so that read_streaming can start afresh. Once the sink was called its
// result is final, since a second pass would deliver the content twice.
std::optional<Result<void>> ZipReader::read_whole(std::size_t index, std::uint64_t data,
                                                  const ChunkSink& sink, std::uint64_t whole_entry_bytes,
                                                  ReadBuffers& buffers) const {
  const ZipEntry& entry = m_directory.entries[index];
  const bool stored = entry.method == static_cast<std::uint16_t>(CompressionMethod::stored);
  const bool deflate = entry.method == static_cast<std::uint16_t>(CompressionMethod::deflate);
  // Both sizes count, as both forms are held in memory: a small entry that inflates beyond the
  // limit is streamed.
  if (!(stored || deflate) || entry.compressed_size > whole_entry_bytes ||
      entry.uncompressed_size > whole_entry_bytes) {
    return std::nullopt;
  }
  if (stored && entry.compressed_size != entry.uncompressed_size) return std::nullopt;
  const std::span<std::uint8_t> content = buffers.output(entry.uncompressed_size, whole_entry_bytes);
  if (stored) {
    if (!m_source->read_at(data, content)) return std::nullopt;
  } else {
    const std::span<std::uint8_t> compressed = buffers.input(entry.compressed_size, whole_entry_bytes);
    if (!m_source->read_at(data, compressed) || !buffers.inflate(compressed, content)) return std::nullopt;
  }
  // Checked before the sink sees a byte, whereas streaming delivers chunks before it can know the
  // CRC-32.
  if (crc32_of(0, content) != entry.crc32) return std::nullopt;
  // An empty entry succeeds without a call of the sink, as it does when streamed.
  if (content.empty()) return ok();
  return sink(content);
}

// The sink may have received part of the content when this fails, so its user must discard that on
// an error.
Result<void> ZipReader::read_streaming(std::size_t index, std::uint64_t data, const ChunkSink& sink,
                                       std::uint64_t whole_entry_bytes, ReadBuffers& buffers) const {
  const ZipEntry& entry = m_directory.entries[index];
  Result<std::unique_ptr<Decoder>> decoder = make_decoder(entry.method);
  if (!decoder) return entry_error(decoder.error().message(), entry);
  if (entry.method == static_cast<std::uint16_t>(CompressionMethod::stored) &&
      entry.compressed_size != entry.uncompressed_size) {
    return entry_error("stored sizes disagree", entry);
  }

  // The buffers never grow beyond this limit, so it must cover a chunk even when whole_entry_bytes
  // is smaller, such as 0.
  const std::uint64_t limit = std::max<std::uint64_t>(whole_entry_bytes, kChunkBytes);
  const std::span<std::uint8_t> input_buffer = buffers.input(kChunkBytes, limit);
  const std::span<std::uint8_t> output_buffer = buffers.output(kChunkBytes, limit);
  std::span<const std::uint8_t> pending;
  std::uint64_t position = data;
  std::uint64_t input_left = entry.compressed_size;
  std::uint64_t written = 0;
  std::uint32_t crc = 0;
  while (true) {
    // Refilled only once used up, because pending points into the buffer that the read overwrites.
    // An entry of 600 KB compressed comes as 256, 256 and 88.
    if (pending.empty() && input_left > 0) {
      std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, input_left));
      std::span<std::uint8_t> chunk(input_buffer.data(), count);
      Result<void> read = m_source->read_at(position, chunk);
      if (!read) return Error(entry_error("failed to read", entry).message(), read.error());
      position += count;
      input_left -= count;
      pending = chunk;
    }
    // At most one byte beyond the declared size is asked for: enough to see
    // an overrun without inflating a bomb.
    std::uint64_t expected = entry.uncompressed_size - written;
    // With 10 bytes expected, room is 11; with none expected it is 1, so the decoder still has
    // output space while it reaches the end of its stream.
    std::uint64_t room = expected >= kChunkBytes ? kChunkBytes : expected + 1;
    std::span<std::uint8_t> output(output_buffer.data(), static_cast<std::size_t>(room));
    Result<DecodeStep> step = (*decoder)->decode(pending, input_left == 0, output);
    if (!step) return entry_error(step.error().message(), entry);
    pending = pending.subspan(step->consumed);
    if (step->produced > 0) {
      // Tested before the sum and the sink, so written never passes the declared size, the
      // subtraction above cannot wrap, and the chunk with the excess is not delivered.
      if (step->produced > entry.uncompressed_size - written) {
        return entry_error("content larger than its declared size", entry);
      }
      written += step->produced;
      crc = crc32_of(crc, output.first(step->produced));
      Result<void> sunk = sink(output.first(step->produced));
      if (!sunk) return std::move(sunk).error();
    }
    if (step->finished) break;
    // Without progress the next round would repeat this one forever.
    if (step->consumed == 0 && step->produced == 0) return entry_error("damaged compressed data", entry);
  }
  // A stream can end properly and still be too short, so the length is tested apart from the
  // CRC-32.
  if (written != entry.uncompressed_size) return entry_error("content shorter than its declared size", entry);
  if (crc != entry.crc32) return entry_error("CRC-32 mismatch", entry);
  return ok();
}

Result<std::vector<std::uint8_t>> ZipReader::read_entry_bytes(std::size_t index,
                                                              std::uint64_t max_bytes) const {
  const ZipEntry& entry = m_directory.entries[index];
  // Tested before the reserve, so the declared size cannot claim more memory than the caller
  // allows. read_entry holds the content to that size.
  if (entry.uncompressed_size > max_bytes) return entry_error("entry too large to read into memory", entry);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(entry.uncompressed_size));
  Result<void> read = read_entry(index, [&](std::span<const std::uint8_t> chunk) {
    // Copied, since the chunk lies in a buffer that is reused or freed after the call.
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return ok();
  });
  if (!read) return std::move(read).error();
  return bytes;
}

}  // namespace lk::archive
