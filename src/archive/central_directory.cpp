/*
 * Finds a zip archive's central directory and turns it into a list of entries, each with a limit
 * that its data must not pass. The search starts from the end record at the tail, moves on to the
 * zip64 records if a locator stands before it, and yields a DirectoryPlace. That place is checked
 * against the archive's layout and size caps before the directory is read into memory. Entries are
 * then parsed one after another from a single FieldReader, so each header must be consumed
 * completely for the next to be found.
 */
#include "archive/central_directory.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "archive/cp437.h"
#include "archive/field_reader.h"
#include "archive/zip_format.h"

namespace lk::archive {
namespace {

constexpr std::uint16_t kFlagUtf8Name = 1u << 11;
constexpr std::size_t kMaxCommentBytes = 0xFFFF;

// Where the central directory is and how many entries it claims.
struct DirectoryPlace {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entry_count = 0;
  std::uint64_t end = 0;  // the first byte after the directory's allowed room
};

Result<std::vector<std::uint8_t>> read_bytes(const ByteSource& source, std::uint64_t offset,
                                             std::uint64_t count) {
  // Memory is taken before the read, so callers bound `count` first, by fixed record sizes or by
  // kMaxCentralDirectoryBytes.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  Result<void> read = source.read_at(offset, bytes);
  if (!read) return std::move(read).error();
  return bytes;
}

// The end record is the last 22 bytes plus a comment of up to 64 KiB; the
// search runs backwards and takes the first record whose comment fits.
Result<std::uint64_t> find_end_record(const ByteSource& source) {
  std::uint64_t size = source.size();
  if (size < kEndRecordSize) return Error("not a zip archive: too short");
  // A file of 1000000 bytes is searched in its last 22 + 65535 = 65557 bytes, from offset 934443;
  // a shorter file than the window is read whole.
  std::uint64_t window = std::min<std::uint64_t>(size, kEndRecordSize + kMaxCommentBytes);
  Result<std::vector<std::uint8_t>> tail = read_bytes(source, size - window, window);
  if (!tail) return Error("not a zip archive", tail.error());
  const std::vector<std::uint8_t>& bytes = *tail;
  // The test lowers `at` before the body runs, so the first try is exactly 22 bytes before the end
  // and the last is at 0, without the unsigned index wrapping in the body.
  for (std::size_t at = bytes.size() - kEndRecordSize + 1; at-- > 0;) {
    FieldReader fields(std::span<const std::uint8_t>(bytes).subspan(at));
    if (fields.u32() != kEndRecordSignature) continue;
    // Signature 4, skipped fields 16 and comment length 2 make up the 22 bytes.
    fields.take(16);
    std::uint16_t comment = fields.u16();
    // The comment may be shorter than the bytes that follow, so extra bytes after it are accepted.
    // With 40 bytes in the window and `at` 10, a comment of up to 8 fits.
    if (comment <= bytes.size() - at - kEndRecordSize) return size - window + at;
  }
  return Error("not a zip archive: no end of central directory record");
}

// Archives split over several disks (files) are refused.
Result<DirectoryPlace> on_one_disk(std::uint64_t disk, std::uint64_t directory_disk,
                                   std::uint64_t entries_here, const DirectoryPlace& place) {
  // On a single disk the entries on this disk are all the entries, so the two counts must agree.
  if (disk != 0 || directory_disk != 0 || entries_here != place.entry_count) {
    return Error("split zip archives are not supported");
  }
  return place;
}

// Call only once the locator's signature was seen right before `end_record`; that also keeps the
// subtraction below from wrapping.
Result<DirectoryPlace> read_zip64_place(const ByteSource& source, std::uint64_t end_record) {
  Result<std::vector<std::uint8_t>> locator_bytes =
      read_bytes(source, end_record - kZip64LocatorSize, kZip64LocatorSize);
  if (!locator_bytes) return std::move(locator_bytes).error();
  FieldReader locator(*locator_bytes);
  locator.u32();
  std::uint32_t record_disk = locator.u32();
  std::uint64_t record_offset = locator.u64();
  std::uint32_t disks = locator.u32();
  if (record_disk != 0 || disks > 1) return Error("split zip archives are not supported");
  // The record must end at or before the locator, and the first test keeps the subtraction in the
  // second from wrapping. With the format's 20 and 56 bytes, an end record at 1000 allows a record
  // offset of at most 924.
  if (end_record < kZip64LocatorSize + kZip64EndRecordSize ||
      record_offset > end_record - kZip64LocatorSize - kZip64EndRecordSize) {
    return Error("damaged zip archive: zip64 end record out of place");
  }
  Result<std::vector<std::uint8_t>> record_bytes = read_bytes(source, record_offset, kZip64EndRecordSize);
  if (!record_bytes) return std::move(record_bytes).error();
  FieldReader record(*record_bytes);
  if (record.u32() != kZip64EndRecordSignature) return Error("damaged zip archive: bad zip64 end record");
  record.u64();
  record.u16();
  record.u16();
  std::uint32_t disk = record.u32();
  std::uint32_t directory_disk = record.u32();
  std::uint64_t entries_here = record.u64();
  DirectoryPlace place;
  place.entry_count = record.u64();
  place.size = record.u64();
  place.offset = record.u64();
  // The directory has to end before the zip64 record, which stands ahead of the plain end record.
  place.end = record_offset;
  return on_one_disk(disk, directory_disk, entries_here, place);
}

Result<DirectoryPlace> read_place(const ByteSource& source) {
  Result<std::uint64_t> end_record = find_end_record(source);
  if (!end_record) return std::move(end_record).error();
  Result<std::vector<std::uint8_t>> bytes = read_bytes(source, *end_record, kEndRecordSize);
  if (!bytes) return std::move(bytes).error();
  FieldReader fields(*bytes);
  fields.u32();
  std::uint16_t disk = fields.u16();
  std::uint16_t directory_disk = fields.u16();
  std::uint16_t entries_here = fields.u16();
  DirectoryPlace place;
  place.entry_count = fields.u16();
  place.size = fields.u32();
  place.offset = fields.u32();
  place.end = *end_record;

  if (*end_record >= kZip64LocatorSize) {
    Result<std::vector<std::uint8_t>> signature = read_bytes(source, *end_record - kZip64LocatorSize, 4);
    // A locator wins even if no plain field is saturated. If there is none, or its signature
    // cannot be read, the plain record's values are used.
    if (signature && FieldReader(*signature).u32() == kZip64LocatorSignature) {
      return read_zip64_place(source, *end_record);
    }
  }
  return on_one_disk(disk, directory_disk, entries_here, place);
}

// The zip64 extra field holds, in this order, exactly those of the four
// values whose 32-bit (or 16-bit) header field is saturated.
Result<void> apply_zip64_extra(std::span<const std::uint8_t> extra, ZipEntry& entry, bool wide_uncompressed,
                               bool wide_compressed, bool wide_offset) {
  FieldReader fields(extra);
  // Each block starts with a 4-byte id and length; fewer bytes left over are ignored.
  while (fields.remaining() >= 4) {
    std::uint16_t id = fields.u16();
    std::uint16_t length = fields.u16();
    std::span<const std::uint8_t> body = fields.take(length);
    if (fields.overrun()) break;
    if (id != kZip64ExtraId) continue;
    FieldReader values(body);
    // The values have no tags, so the order of these reads matters. If only the compressed size
    // and the offset are wide, the first 8 bytes are the compressed size.
    if (wide_uncompressed) entry.uncompressed_size = values.u64();
    if (wide_compressed) entry.compressed_size = values.u64();
    if (wide_offset) entry.local_header_offset = values.u64();
    if (values.overrun()) return Error("damaged zip archive: short zip64 extra field");
    // The first zip64 block decides; later blocks are not looked at.
    return ok();
  }
  if (wide_uncompressed || wide_compressed || wide_offset) {
    return Error("damaged zip archive: missing zip64 extra field");
  }
  return ok();
}

Result<ZipEntry> read_entry_header(FieldReader& fields) {
  // The size is tested first, so the fixed fields below lie within the buffer.
  if (fields.remaining() < kCentralHeaderSize || fields.u32() != kCentralHeaderSignature) {
    return Error("damaged zip archive: bad central directory entry");
  }
  ZipEntry entry;
  entry.made_by = fields.u16();
  fields.u16();
  entry.flags = fields.u16();
  entry.method = fields.u16();
  fields.u32();
  entry.crc32 = fields.u32();
  entry.compressed_size = fields.u32();
  entry.uncompressed_size = fields.u32();
  std::uint16_t name_length = fields.u16();
  std::uint16_t extra_length = fields.u16();
  std::uint16_t comment_length = fields.u16();
  std::uint16_t start_disk = fields.u16();
  fields.u16();
  entry.external_attributes = fields.u32();
  entry.local_header_offset = fields.u32();
  entry.raw_name = fields.text(name_length);
  std::span<const std::uint8_t> extra = fields.take(extra_length);
  // Skipping the comment leaves the reader at the next entry's header.
  fields.take(comment_length);
  if (fields.overrun()) return Error("damaged zip archive: central directory entry runs past its end");
  if (start_disk != 0 && start_disk != 0xFFFF) return Error("split zip archives are not supported");

  Result<void> wide =
      apply_zip64_extra(extra, entry, entry.uncompressed_size == 0xFFFFFFFFu,
                        entry.compressed_size == 0xFFFFFFFFu, entry.local_header_offset == 0xFFFFFFFFu);
  if (!wide) return std::move(wide).error();
  // The raw name is kept beside the converted one because data_limits needs its length in bytes as
  // stored, and conversion to UTF-8 can change that length.
  entry.name = (entry.flags & kFlagUtf8Name) != 0 ? entry.raw_name : cp437_to_utf8(entry.raw_name);
  return entry;
}

// Sorted by offset, each entry's smallest possible extent (local header,
// name, compressed data) must end before the next one starts.
Result<std::vector<std::uint64_t>> data_limits(const std::vector<ZipEntry>& entries,
                                               std::uint64_t directory_offset) {
  // Indexes are sorted instead of entries, so the limits can be stored in the directory's own
  // order.
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].local_header_offset < entries[b].local_header_offset;
  });
  std::vector<std::uint64_t> limits(entries.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const ZipEntry& entry = entries[order[k]];
    // The last entry by offset is bounded by the start of the directory.
    std::uint64_t limit = k + 1 < order.size() ? entries[order[k + 1]].local_header_offset : directory_offset;
    std::uint64_t header = kLocalHeaderSize + entry.raw_name.size();
    // Each test makes the next subtraction fit without wrapping. With a 30-byte local header, a
    // 5-byte name and 100 bytes of data, an entry at 0 needs a limit of at least 135. Two entries
    // at the same offset leave no room and are refused.
    if (entry.local_header_offset > limit || limit - entry.local_header_offset < header ||
        limit - entry.local_header_offset - header < entry.compressed_size) {
      return Error("damaged zip archive: entries overlap or run into the central directory");
    }
    limits[order[k]] = limit;
  }
  return limits;
}

}  // namespace

Result<CentralDirectory> read_central_directory(const ByteSource& source) {
  Result<DirectoryPlace> place = read_place(source);
  if (!place) return std::move(place).error();
  // Comparing the size with the room left avoids the sum of offset and size, which could overflow.
  if (place->offset > place->end || place->size > place->end - place->offset) {
    return Error("damaged zip archive: central directory out of place");
  }
  if (place->size > kMaxCentralDirectoryBytes) return Error("zip archive has too large a central directory");
  // Checked before the count is used to reserve memory. At 46 bytes for the smallest header, a
  // 100-byte directory can claim 2 entries at most.
  if (place->entry_count > place->size / kCentralHeaderSize) {
    return Error("damaged zip archive: more entries than the central directory can hold");
  }
  Result<std::vector<std::uint8_t>> bytes = read_bytes(source, place->offset, place->size);
  if (!bytes) return std::move(bytes).error();

  CentralDirectory directory;
  directory.entries.reserve(static_cast<std::size_t>(place->entry_count));
  FieldReader fields(*bytes);
  // The claimed count ends the loop, so bytes left in the directory after the last entry are
  // ignored.
  for (std::uint64_t i = 0; i < place->entry_count; ++i) {
    Result<ZipEntry> entry = read_entry_header(fields);
    if (!entry) return std::move(entry).error();
    directory.entries.push_back(std::move(*entry));
  }
  Result<std::vector<std::uint64_t>> limits = data_limits(directory.entries, place->offset);
  if (!limits) return std::move(limits).error();
  directory.data_limits = std::move(*limits);
  return directory;
}

}  // namespace lk::archive
