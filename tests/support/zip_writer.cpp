/*
 * Builds a zip archive front to back on an output stream. For each entry, ZipWriter::add
 * compresses the content, writes the local header, data and optional descriptor in one piece, and
 * remembers the values it wrote. finish then turns those remembered values into the central
 * directory and end records, so it must come once, after the last add. Bytes does the
 * little-endian packing for both. build_zip and write_zip run the whole sequence into memory or a
 * file.
 */
#include "support/zip_writer.h"

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "archive/zip_format.h"
#include "text/path_text.h"

namespace lk::test {
namespace {

using archive::CompressionMethod;

constexpr std::uint16_t kFlagEncrypted = 1u << 0;
constexpr std::uint16_t kFlagDataDescriptor = 1u << 3;
constexpr std::uint16_t kFlagUtf8Name = 1u << 11;
// Zip64 marker: a 32-bit field holding this value tells the reader to take the real one from the
// zip64 data.
constexpr std::uint32_t kSaturated32 = 0xFFFFFFFFu;

// Appends fields in little-endian order whatever the host's byte order; each call returns the
// object so that a record reads as one chain.
class Bytes {
 public:
  Bytes& u16(std::uint64_t value) { return little_endian(value, 2); }
  Bytes& u32(std::uint64_t value) { return little_endian(value, 4); }
  Bytes& u64(std::uint64_t value) { return little_endian(value, 8); }
  Bytes& text(const std::string& value) {
    m_text += value;
    return *this;
  }
  const std::string& str() const { return m_text; }

 private:
  // Writes the low `width` bytes, lowest first, and drops higher bits without an error: 0x0102
  // with width 2 gives 02 01.
  Bytes& little_endian(std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
      m_text += static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  std::string m_text;
};

std::string deflate_raw(const std::string& content) {
  z_stream stream{};
  // Negative window bits select raw deflate, without the zlib header and checksum, which is the
  // form zip stores.
  if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound needs the initialised stream. With that much room, the single Z_FINISH call below
  // can complete the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

std::string bzip2(const std::string& content) {
  // bzip2 asks for room of 101% of the input plus 600 bytes; the extra byte makes up for the
  // division rounding down. For 250 bytes: 250 + 2 + 601 = 853. The call then replaces `length`
  // with the size used.
  unsigned length = static_cast<unsigned>(content.size() + content.size() / 100 + 601);
  std::string out(length, '\0');
  int status = BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(content.data()),
                                        static_cast<unsigned>(content.size()), 9, 0, 0);
  if (status != BZ_OK) throw std::runtime_error("bzip2 compression failed");
  out.resize(length);
  return out;
}

std::string zstd(const std::string& content) {
  std::string out(ZSTD_compressBound(content.size()), '\0');
  std::size_t length = ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 3);
  // The result is either a length or an error code, so it must be tested before it is used as a
  // size.
  if (ZSTD_isError(length) != 0) throw std::runtime_error("zstd compression failed");
  out.resize(length);
  return out;
}

// bzip2 and zstd already need more than zip64's 45, so zip64 only matters in the default case. The
// choice follows the real method, not an overriding method_number.
std::uint16_t version_needed(const ZipWriterEntry& entry, bool zip64) {
  switch (entry.method) {
    case CompressionMethod::bzip2:
      return 46;
    case CompressionMethod::zstd:
      return 63;
    default:
      return zip64 ? 45 : 20;
  }
}

std::uint16_t made_by(const ZipWriterEntry& entry) {
  constexpr std::uint16_t kHostUnix = 3;
  // The high byte names the host system, the low byte the format version: with a Unix mode 3 << 8
  // | 63 = 831, without one 63.
  return static_cast<std::uint16_t>((entry.unix_mode ? kHostUnix << 8 : 0) | 63);
}

std::uint16_t flags(const ZipWriterEntry& entry) {
  std::uint16_t value = 0;
  if (entry.encrypted_flag) value |= kFlagEncrypted;
  if (entry.data_descriptor) value |= kFlagDataDescriptor;
  if (entry.utf8_name) value |= kFlagUtf8Name;
  return value;
}

// An override changes only the number in the headers; the data is still compressed with
// `entry.method`.
std::uint16_t method_number(const ZipWriterEntry& entry) {
  return entry.method_number.value_or(static_cast<std::uint16_t>(entry.method));
}

}  // namespace

std::string compress_for_zip(CompressionMethod method, const std::string& content) {
  switch (method) {
    case CompressionMethod::deflate:
      return deflate_raw(content);
    case CompressionMethod::bzip2:
      return bzip2(content);
    case CompressionMethod::zstd:
      return zstd(content);
    default:
      return content;
  }
}

void ZipWriter::add(const ZipWriterEntry& entry) {
  std::string data = compress_for_zip(entry.method, entry.content);
  std::uint32_t crc = entry.crc32.value_or(static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(entry.content.data()), entry.content.size())));
  std::uint64_t size = entry.declared_size.value_or(entry.content.size());
  // Uses >= because 0xFFFFFFFF itself is the marker and cannot stand for a size. A large
  // declared_size is enough to switch to zip64, even when the content is tiny.
  bool zip64 = entry.zip64 || size >= kSaturated32 || data.size() >= kSaturated32;

  Bytes extra;
  // Two 8-byte sizes make up the 16; the uncompressed one comes first, the reverse of the order in
  // the header.
  if (zip64)
    extra.u16(archive::kZip64ExtraId)
        .u16(16)
        .u64(entry.data_descriptor ? 0 : size)
        .u64(entry.data_descriptor ? 0 : data.size());
  Bytes header;
  // With a data descriptor the CRC and sizes are zero here and follow the data instead. Time and
  // date are constants, so equal entries give equal bytes on every run.
  header.u32(archive::kLocalHeaderSignature)
      .u16(version_needed(entry, zip64))
      .u16(flags(entry))
      .u16(method_number(entry))
      .u16(0)
      .u16(0x21)
      .u32(entry.data_descriptor ? 0 : crc)
      .u32(entry.data_descriptor ? 0 : (zip64 ? kSaturated32 : data.size()))
      .u32(entry.data_descriptor ? 0 : (zip64 ? kSaturated32 : size))
      .u16(entry.name.size())
      .u16(extra.str().size())
      .text(entry.name)
      .text(extra.str())
      .text(data);
  // The descriptor's sizes are 8 bytes wide for a zip64 entry and 4 otherwise; its signature is
  // optional.
  if (entry.data_descriptor) {
    if (entry.descriptor_signature) header.u32(archive::kDataDescriptorSignature);
    header.u32(crc);
    if (zip64) {
      header.u64(data.size()).u64(size);
    } else {
      header.u32(data.size()).u32(size);
    }
  }
  m_out.write(header.str().data(), static_cast<std::streamsize>(header.str().size()));
  ZipWriterEntry kept = entry;
  // Keeps the decision made here, so that finish treats the entry the same way. The content is
  // dropped because the directory needs only its sizes and CRC.
  kept.zip64 = zip64;
  kept.content.clear();
  // m_position still points at this entry's local header, so it may only be advanced afterwards.
  // It counts from the writer's first byte, not from the stream's position.
  m_written.push_back({std::move(kept), crc, data.size(), size, m_position});
  m_position += header.str().size();
}

void ZipWriter::finish(bool force_zip64_end) {
  std::uint64_t directory_offset = m_position;
  bool zip64_end = force_zip64_end || m_written.size() >= 0xFFFF || directory_offset >= kSaturated32;
  Bytes directory;
  for (const Written& item : m_written) {
    const ZipWriterEntry& entry = item.entry;
    // A small entry that starts beyond the 32-bit range needs zip64 here, though its local header
    // did not. One such entry also forces the zip64 end records.
    bool zip64 = entry.zip64 || item.offset >= kSaturated32;
    zip64_end = zip64_end || zip64;
    Bytes extra;
    if (zip64)
      extra.u16(archive::kZip64ExtraId)
          .u16(24)
          .u64(item.uncompressed_size)
          .u64(item.compressed_size)
          .u64(item.offset);
    // Real CRC and sizes appear here even for entries with a data descriptor. The Unix mode fills
    // the upper half of the external attributes: 0120777 is 0xA1FF and becomes 0xA1FF0000.
    directory.u32(archive::kCentralHeaderSignature)
        .u16(made_by(entry))
        .u16(version_needed(entry, zip64))
        .u16(flags(entry))
        .u16(method_number(entry))
        .u16(0)
        .u16(0x21)
        .u32(item.crc32)
        .u32(zip64 ? kSaturated32 : item.compressed_size)
        .u32(zip64 ? kSaturated32 : item.uncompressed_size)
        .u16(entry.name.size())
        .u16(extra.str().size())
        .u16(0)
        .u16(0)
        .u16(0)
        .u32(entry.unix_mode ? std::uint64_t{*entry.unix_mode} << 16 : 0)
        .u32(zip64 ? kSaturated32 : item.offset)
        .text(entry.name)
        .text(extra.str());
  }
  std::uint64_t directory_size = directory.str().size();
  std::uint64_t count = m_written.size();
  Bytes end;
  if (zip64_end) {
    // The zip64 record directly follows the directory; the locator after it carries this offset.
    std::uint64_t record_offset = directory_offset + directory_size;
    // The record's own size field leaves out the 4-byte signature and the 8-byte field itself,
    // hence the 12.
    end.u32(archive::kZip64EndRecordSignature)
        .u64(archive::kZip64EndRecordSize - 12)
        .u16(45)
        .u16(45)
        .u32(0)
        .u32(0)
        .u64(count)
        .u64(count)
        .u64(directory_size)
        .u64(directory_offset);
    end.u32(archive::kZip64LocatorSignature).u32(0).u64(record_offset).u32(1);
  }
  end.u32(archive::kEndRecordSignature)
      .u16(0)
      .u16(0)
      .u16(zip64_end ? 0xFFFF : count)
      .u16(zip64_end ? 0xFFFF : count)
      .u32(zip64_end ? kSaturated32 : directory_size)
      .u32(zip64_end ? kSaturated32 : directory_offset)
      .u16(0);
  m_out.write(directory.str().data(), static_cast<std::streamsize>(directory_size));
  m_out.write(end.str().data(), static_cast<std::streamsize>(end.str().size()));
  // Pushes buffered bytes out now, so that a failed write shows in the stream state write_zip
  // checks next.
  m_out.flush();
}

std::vector<std::uint8_t> build_zip(const std::vector<ZipWriterEntry>& entries, bool force_zip64_end) {
  std::ostringstream out;
  ZipWriter writer(out);
  for (const ZipWriterEntry& entry : entries)
    writer.add(entry);
  writer.finish(force_zip64_end);
  std::string bytes = std::move(out).str();
  return {bytes.begin(), bytes.end()};
}

void write_zip(const std::filesystem::path& path, const std::vector<ZipWriterEntry>& entries,
               bool force_zip64_end) {
  // Binary mode keeps Windows from turning 0A into 0D 0A, which would corrupt the data and shift
  // every later offset.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + text::path_to_utf8(path));
  ZipWriter writer(out);
  for (const ZipWriterEntry& entry : entries)
    writer.add(entry);
  writer.finish(force_zip64_end);
  if (!out) throw std::runtime_error("cannot write " + text::path_to_utf8(path));
}

}  // namespace lk::test
