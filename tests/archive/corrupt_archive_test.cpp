// Damaged and hostile archives: each must give a clean error, never a crash,
// a hang or a wrong success.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "first_error.h"
#include "sample_data.h"
#include "support/zip_writer.h"

namespace lk::archive {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ZipWriterEntry;

// Builds the number from little-endian bytes by walking from the highest address down, so the byte
// at `at` is shifted in last and ends up lowest. The bytes 0x34 0x12 with width 2 give 0x12 first
// and then 0x1234. The checked `at()` throws when an offset is outside the archive.
std::uint64_t peek(const Bytes& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

// The inverse of peek: stores the low `width` bytes of the value, lowest first, and drops the
// higher bits. It overwrites in place, so everything behind the field keeps its offset.
void poke(Bytes& bytes, std::size_t at, int width, std::uint64_t value) {
  for (int i = 0; i < width; ++i)
    bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Field offsets inside the records of the sample archive, which has no
// archive comment (its end record is its last 22 bytes).
std::size_t end_record(const Bytes& bytes) {
  // Counts back from the current end, so a damage that also changes the size has to take this
  // offset before it resizes.
  return bytes.size() - 22;
}
std::size_t directory_offset(const Bytes& bytes) {
  // Holds for the sample without zip64 records. In a zip64 archive this 32-bit field may be just
  // the placeholder 0xFFFFFFFF, with the real offset in the zip64 end record.
  return static_cast<std::size_t>(peek(bytes, end_record(bytes) + 16, 4));
}
// The central header of entry `index`.
std::size_t central_header(const Bytes& bytes, int index) {
  std::size_t at = directory_offset(bytes);
  // A central header is 46 fixed bytes followed by the name, the extra field and the comment,
  // whose lengths sit at 28, 30 and 32. With neither extra field nor comment, the header of
  // "a.txt" takes 46 + 5 = 51 bytes, and entry 1 starts there.
  for (int i = 0; i < index; ++i)
    at += 46 + peek(bytes, at + 28, 2) + peek(bytes, at + 30, 2) + peek(bytes, at + 32, 2);
  return at;
}

const std::string kText = test::text_like(3000);
const std::string kStored = test::noise(100);

// The order and the names matter to the damages below: "a.txt" comes first, so its local header is
// at offset 0, and its five-letter name decides where its data starts.
std::vector<ZipWriterEntry> sample_entries(bool zip64) {
  return {
      {.name = "a.txt", .content = kText, .method = CompressionMethod::deflate, .zip64 = zip64},
      {.name = "b.bin", .content = kStored, .method = CompressionMethod::stored, .zip64 = zip64},
      {.name = "c/", .content = "", .method = CompressionMethod::stored, .zip64 = zip64},
  };
}

Bytes sample_archive(bool zip64) {
  return test::build_zip(sample_entries(zip64), zip64);
}

std::string first_error(const Bytes& bytes) {
  return test::first_error(ZipReader::open(make_memory_source(bytes)));
}

struct Corruption {
  const char* label;
  std::function<void(Bytes&)> damage;
  const char* error;
};

// The undamaged archive has to read without an error first; otherwise a case could pass on a fault
// that was there before the damage.
void expect_damage_errors(const Bytes& good, std::span<const Corruption> cases) {
  ASSERT_EQ(first_error(good), "");
  for (const Corruption& c : cases) {
    // A fresh copy for each case, so damages never add up.
    Bytes bytes = good;
    c.damage(bytes);
    std::string error = first_error(bytes);
    // Looks for the text anywhere in the message, so a case may name just the part that matters to
    // it.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << error;
  }
}

// Apart from the first three, the damages leave the length alone and change selected fields or
// bytes. Bare offsets count from the local header of "a.txt" at 0: its name length is at 26, where
// 6 replaces 5, and its extra field length at 28.
TEST(CorruptArchive, EachDamageGivesItsError) {
  const Corruption cases[] = {
      {"not a zip", [](Bytes& b) { b = Bytes(100, 0x41); },
       "not a zip archive: no end of central directory record"},
      {"too short", [](Bytes& b) { b.resize(10); }, "not a zip archive: too short"},
      {"end record cut", [](Bytes& b) { b.pop_back(); }, "no end of central directory record"},
      {"huge entry count",
       [](Bytes& b) {
         // The count for this disk and the total count are raised together, so they still agree
         // and only their size is wrong. 65535 headers of at least 46 bytes would need about 3 MB,
         // far more than this archive holds.
         poke(b, end_record(b) + 8, 2, 0xFFFF);
         poke(b, end_record(b) + 10, 2, 0xFFFF);
       },
       "more entries than the central directory can hold"},
      {"directory offset past the end", [](Bytes& b) { poke(b, end_record(b) + 16, 4, 0x7FFFFFFF); },
       "central directory out of place"},
      {"directory size past the end", [](Bytes& b) { poke(b, end_record(b) + 12, 4, 0xFFFFFF00); },
       "central directory out of place"},
      {"second disk", [](Bytes& b) { poke(b, end_record(b) + 4, 2, 1); },
       "split zip archives are not supported"},
      {"local header offset past the end",
       [](Bytes& b) { poke(b, central_header(b, 0) + 42, 4, 0x7FFFFF00); },
       "entries overlap or run into the central directory"},
      {"two entries share their data",
       [](Bytes& b) { poke(b, central_header(b, 1) + 42, 4, peek(b, central_header(b, 0) + 42, 4)); },
       "entries overlap or run into the central directory"},
      {"compressed size larger than the archive",
       [](Bytes& b) { poke(b, central_header(b, 0) + 20, 4, 0x10000000); },
       "entries overlap or run into the central directory"},
      {"name runs past the directory", [](Bytes& b) { poke(b, central_header(b, 2) + 28, 2, 0xFFFF); },
       "central directory entry runs past its end"},
      {"bad central header signature", [](Bytes& b) { b[central_header(b, 1)] ^= 0xFF; },
       "bad central directory entry"},
      {"saturated size without zip64 field",
       [](Bytes& b) { poke(b, central_header(b, 0) + 24, 4, 0xFFFFFFFF); }, "missing zip64 extra field"},
      {"bad local header signature", [](Bytes& b) { b[0] ^= 0xFF; },
       "bad local header in zip entry \"a.txt\""},
      {"local name length differs", [](Bytes& b) { poke(b, 26, 2, 6); },
       "local header disagrees with the central directory in zip entry \"a.txt\""},
      {"local extra field pushes data into the next entry", [](Bytes& b) { poke(b, 28, 2, 0xF000); },
       "entry data overlaps the next entry in zip entry \"a.txt\""},
      {"garbled deflate data",
       [](Bytes& b) {
         // The data of "a.txt" starts at 35, after 30 bytes of local header and 5 of name. A first
         // byte of 0xFF has the block type bits 11, which deflate reserves, so the first block is
         // already invalid.
         for (std::size_t i = 35; i < 45; ++i)
           b[i] = 0xFF;
       },
       "damaged deflate data in zip entry \"a.txt\""},
      {"deflate data cut short",
       [](Bytes& b) { poke(b, central_header(b, 0) + 20, 4, peek(b, central_header(b, 0) + 20, 4) / 2); },
       "deflate data ends early in zip entry \"a.txt\""},
  };
  // Needs the sample without zip64: the saturated size case depends on an entry that has no zip64
  // extra field.
  expect_damage_errors(sample_archive(false), cases);
}

// The tail of this archive is the zip64 end record of 56 bytes, its locator of 20 and the end
// record of 22. That is why the offsets below step back by 20 for the locator and by 20 + 56 for
// the record.
TEST(CorruptArchive, Zip64RecordsThatLieAreRefused) {
  const Corruption cases[] = {
      {"locator points past the end", [](Bytes& b) { poke(b, end_record(b) - 20 + 8, 8, 0xFFFFFFFFFFFF); },
       "zip64 end record out of place"},
      {"locator with no room for the record before it",
       [](Bytes& b) {
         // Keeps just the locator and the end record, 42 bytes, and points the locator at offset
         // 0, which is the locator itself. No 56-byte record fits before it.
         std::size_t locator = end_record(b) - 20;
         b = Bytes(b.begin() + static_cast<std::ptrdiff_t>(locator), b.end());
         poke(b, 8, 8, 0);
       },
       "zip64 end record out of place"},
      {"zip64 record signature", [](Bytes& b) { b[end_record(b) - 20 - 56] ^= 0xFF; },
       "bad zip64 end record"},
      {"zip64 entry count huge",
       [](Bytes& b) {
         // Multiplying 2^60 entries by 46 bytes overflows 64 bits, so a bound computed as such a
         // product could wrap around.
         poke(b, end_record(b) - 20 - 56 + 24, 8, 1ull << 60);
         poke(b, end_record(b) - 20 - 56 + 32, 8, 1ull << 60);
       },
       "more entries than the central directory can hold"},
      {"zip64 directory size huge", [](Bytes& b) { poke(b, end_record(b) - 20 - 56 + 40, 8, 1ull << 62); },
       "central directory out of place"},
  };
  expect_damage_errors(sample_archive(true), cases);
}

TEST(CorruptArchive, OddButValidArchivesOpen) {
  struct Case {
    const char* label;
    std::function<Bytes()> make;
    std::size_t entries;
  };
  const Case cases[] = {
      {"no entries", [] { return test::build_zip({}); }, 0},
      {"no entries, zip64 end records", [] { return test::build_zip({}, true); }, 0},
      {"longest archive comment",
       [] {
         Bytes b = sample_archive(false);
         // The length is written before the resize, because end_record() finds the record from the
         // end. 0xFFFF is the most the 16-bit field can hold, and it moves the end record to 22 +
         // 65535 = 65557 bytes before the end.
         poke(b, end_record(b) + 20, 2, 0xFFFF);
         b.resize(b.size() + 0xFFFF, 'c');
         return b;
       },
       3},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.make();
    Result<ZipReader> zip = ZipReader::open(make_memory_source(bytes));
    ASSERT_TRUE(zip) << c.label << ": " << zip.error().chain();
    EXPECT_EQ(zip->entry_count(), c.entries) << c.label;
    // Comes last because it moves the reader away; the count has to be read before.
    EXPECT_EQ(test::first_error(std::move(zip)), "") << c.label;
  }
}

TEST(CorruptArchive, EveryTruncationFails) {
  Bytes good = sample_archive(false);
  // Stops one byte short of the full length, which is the one that opens. Each shorter prefix has
  // lost at least part of the end record.
  for (std::size_t length = 0; length < good.size(); ++length) {
    Bytes bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NE(first_error(bytes), "") << length;
  }
}

// Whatever single byte is damaged, a read that succeeds still gives the
// original content: the sizes, the CRC-32 and the layout checks leave no
// way to return wrong bytes as good ones.
TEST(CorruptArchive, NoSingleByteDamageYieldsWrongContent) {
  for (bool zip64 : {false, true}) {
    std::vector<ZipWriterEntry> entries = sample_entries(zip64);
    Bytes good = sample_archive(zip64);
    for (std::size_t at = 0; at < good.size(); ++at) {
      // Flips the lowest bit, the highest bit or all eight. No mask is zero, so the byte really
      // changes each time.
      for (int mask : {0x01, 0x80, 0xFF}) {
        Bytes bytes = good;
        bytes[at] ^= static_cast<std::uint8_t>(mask);
        Result<ZipReader> zip = ZipReader::open(make_memory_source(bytes));
        // Refusing the archive is as good a result as reading it correctly.
        if (!zip) continue;
        // Must stop the test on a mismatch: the loop below indexes `entries` with the reader's
        // count.
        ASSERT_EQ(zip->entry_count(), entries.size()) << at;
        for (std::size_t i = 0; i < zip->entry_count(); ++i) {
          Result<std::vector<std::uint8_t>> content = zip->read_entry_bytes(i, 1 << 20);
          if (!content) continue;
          EXPECT_TRUE(std::string(content->begin(), content->end()) == entries[i].content)
              << "offset " << at << " mask " << mask << " entry " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lk::archive
