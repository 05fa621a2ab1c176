/*
 * Writes archives with the test zip writer, opens them with ZipReader, and checks the bytes, the
 * entry details and the exact error text that come back. Most tests follow one path: a table of
 * cases becomes a list of ZipWriterEntry, open_written puts it in a TempFolder and opens it, and
 * the content is then pulled through a sink, often by read_text. Entries are addressed by index,
 * so case i, written entry i and directory entry i must stay in step. Several cases make the
 * directory lie about the content, to pin down what the sink has received by the time the read
 * fails.
 */
#include "archive/zip_reader.h"

#include "platform/os_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sample_data.h"
#include "support/zip_writer.h"
#include "temp_folder.h"

namespace lk::archive {
namespace {

using test::ZipWriterEntry;

// Joins the chunks into one string. The sink here accepts everything, so a failure comes from the
// reader; whatever was gathered before it is dropped and just the error is returned.
Result<std::string> read_text(const ZipReader& zip, std::size_t index) {
  std::string content;
  Result<void> read = zip.read_entry(index, [&](std::span<const std::uint8_t> chunk) {
    content.append(chunk.begin(), chunk.end());
    return ok();
  });
  if (!read) return std::move(read).error();
  return content;
}

// Throws where a test would use ASSERT, because ASSERT needs a function returning void; googletest
// reports the exception as a failure of the running test. The file name is fixed, so calls with
// the same folder write to the same path. Finish with one reader before the next call, as the
// loops do by declaring theirs inside the body.
ZipReader open_written(const test::TempFolder& folder, const std::vector<ZipWriterEntry>& entries,
                       bool force_zip64_end = false) {
  std::filesystem::path path = folder / "test.zip";
  test::write_zip(path, entries, force_zip64_end);
  Result<ZipReader> zip = ZipReader::open_file(path);
  if (!zip) throw std::runtime_error(zip.error().chain());
  return std::move(*zip);
}

// Writes the `entry` member of every case into one archive.
template <typename Case, std::size_t N>
ZipReader open_cases(const test::TempFolder& folder, const Case (&cases)[N]) {
  // Entry i of the archive comes from case i, which lets callers use one index for both. The case
  // type needs nothing but a member named `entry`.
  std::vector<ZipWriterEntry> entries;
  for (const Case& c : cases)
    entries.push_back(c.entry);
  return open_written(folder, entries);
}

// One way of laying out an entry's sizes and checksum. A data descriptor follows the content, and
// its leading signature is optional in the zip format, so a reader has to cope with both forms;
// `descriptor_signature` says something only when there is a descriptor.
struct Layout {
  const char* label;
  bool zip64;
  bool data_descriptor;
  bool descriptor_signature;
};

constexpr Layout kLayouts[] = {
    {"plain", false, false, true},          {"zip64", true, false, true},
    {"descriptor", false, true, true},      {"descriptor_without_signature", false, true, false},
    {"zip64_descriptor", true, true, true},
};

// The thread test picks from this array with `i % 4`, so change that divisor whenever the number
// of methods changes.
constexpr CompressionMethod kMethods[] = {CompressionMethod::stored, CompressionMethod::deflate,
                                          CompressionMethod::bzip2, CompressionMethod::zstd};

TEST(ZipReader, EveryMethodAndLayoutReadsBackTheWrittenBytes) {
  test::TempFolder folder;
  // The empty and one-byte contents are the edge cases. With four methods, each layout gets 4 x 4
  // = 16 entries; deflated content number 2, for example, is named "m8/c2".
  const std::string contents[] = {"", "x", test::text_like(300'000), test::noise(200'000)};
  for (const Layout& layout : kLayouts) {
    std::vector<ZipWriterEntry> entries;
    for (CompressionMethod method : kMethods) {
      for (std::size_t c = 0; c < std::size(contents); ++c) {
        entries.push_back({.name = "m" + std::to_string(static_cast<int>(method)) + "/c" + std::to_string(c),
                           .content = contents[c],
                           .method = method,
                           .zip64 = layout.zip64,
                           .data_descriptor = layout.data_descriptor,
                           .descriptor_signature = layout.descriptor_signature});
      }
    }
    // A zip64 layout also forces the zip64 end record, so both the entry fields and the end of the
    // archive take the larger form.
    ZipReader zip = open_written(folder, entries, layout.zip64);
    ASSERT_EQ(zip.entry_count(), entries.size()) << layout.label;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(std::string(layout.label) + " " + entries[i].name);
      EXPECT_EQ(zip.entry(i).name, entries[i].name);
      EXPECT_EQ(zip.entry(i).method, static_cast<std::uint16_t>(entries[i].method));
      EXPECT_EQ(zip.entry(i).uncompressed_size, entries[i].content.size());
      Result<std::string> content = read_text(zip, i);
      ASSERT_TRUE(content) << content.error().chain();
      // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of kilobytes.
      EXPECT_TRUE(*content == entries[i].content);
    }
  }
}

TEST(ZipReader, MemoryAndFileSourcesAgree) {
  test::TempFolder folder;
  std::vector<ZipWriterEntry> entries = {{.name = "a.txt", .content = test::text_like(5000)}};
  std::vector<std::uint8_t> bytes = test::build_zip(entries);
  // Skips the file system: the archive is built and opened as bytes in memory. `bytes` is declared
  // before the reader and so outlives it.
  Result<ZipReader> zip = ZipReader::open(make_memory_source(bytes));
  ASSERT_TRUE(zip) << zip.error().chain();
  Result<std::string> content = read_text(*zip, 0);
  ASSERT_TRUE(content);
  EXPECT_EQ(*content, entries[0].content);
}

TEST(ZipReader, NamesWithoutTheUtf8FlagAreCodePage437) {
  struct Case {
    std::string raw;
    bool utf8_flag;
    std::string expected;
  };
  // The "stra\xe1" "e" literal is split because a hex escape takes in as many hex digits as
  // follow; joined up, the "e" would become part of the escape.
  const Case cases[] = {
      {"caf\x82.txt", false, "caf\u00e9.txt"},
      {"\xc9\xcd\xbb", false, "\u2554\u2550\u2557"},
      {"stra\xe1"
       "e",
       false, "stra\u00dfe"},
      {"\x9e\xff", false, "\u20a7\u00a0"},
      {"caf\xc3\xa9.txt", true, "caf\u00e9.txt"},
      {"plain/ascii.txt", false, "plain/ascii.txt"},
  };
  test::TempFolder folder;
  std::vector<ZipWriterEntry> entries;
  for (const Case& c : cases)
    entries.push_back({.name = c.raw, .content = "x", .utf8_name = c.utf8_flag});
  ZipReader zip = open_written(folder, entries);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(zip.entry(i).name, cases[i].expected) << i;
    EXPECT_EQ(zip.entry(i).raw_name, cases[i].raw) << i;
  }
}

TEST(ZipReader, RefusesEntriesItCannotReadWithAClearError) {
  struct Case {
    const char* label;
    ZipWriterEntry entry;
    const char* error;
  };
  // Method 99 has to be reported as encryption even though its case does not set the encryption
  // flag, whereas 14 is reported as an unknown method with its number. Each message names the
  // entry.
  const Case cases[] = {
      {"encryption flag",
       {.name = "secret", .content = "x", .encrypted_flag = true},
       "encrypted entries are not supported in zip entry \"secret\""},
      {"aes method",
       {.name = "aes", .content = "x", .method_number = 99},
       "encrypted entries are not supported in zip entry \"aes\""},
      {"lzma method",
       {.name = "lzma", .content = "x", .method_number = 14},
       "unsupported compression method 14 in zip entry \"lzma\""},
  };
  test::TempFolder folder;
  ZipReader zip = open_cases(folder, cases);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    Result<std::string> content = read_text(zip, i);
    ASSERT_FALSE(content);
    EXPECT_EQ(content.error().message(), cases[i].error);
  }
  // check_entry must refuse the two encrypted entries by itself, with no sink involved.
  EXPECT_FALSE(zip.check_entry(0));
  EXPECT_FALSE(zip.check_entry(1));
}

// Content that disagrees with the directory: what reaches the sink before
// the failure, and the failure itself.
TEST(ZipReader, ContentDisagreeingWithTheDirectoryFails) {
  // An empty optional leaves that field as the writer computes it, so each case falsifies one
  // thing: either the checksum or the size.
  struct Case {
    const char* label;
    CompressionMethod method;
    std::optional<std::uint32_t> crc;
    std::optional<std::uint64_t> declared_size;
    const char* error;
    std::size_t bytes_sunk;  // exactly this many, or at most this many for an overrun
  };
  const std::string content = test::text_like(100'000);
  // A checksum can only be judged once the content has gone by, so the bad CRC cases deliver all
  // 100,000 bytes and fail afterwards. The short case does the same: 100,001 bytes are declared,
  // 100,000 arrive, and the missing one shows at the end. What a sink has received therefore
  // counts only once read_entry has returned success.
  const Case cases[] = {
      {"bad crc deflate", CompressionMethod::deflate, 0x12345678u, {}, "CRC-32 mismatch", content.size()},
      {"bad crc stored", CompressionMethod::stored, 0u, {}, "CRC-32 mismatch", content.size()},
      {"bad crc zstd", CompressionMethod::zstd, 1u, {}, "CRC-32 mismatch", content.size()},
      {"overrun deflate",
       CompressionMethod::deflate,
       {},
       1000u,
       "content larger than its declared size",
       1000},
      {"overrun bzip2",
       CompressionMethod::bzip2,
       {},
       70'000u,
       "content larger than its declared size",
       70'000},
      {"overrun zstd", CompressionMethod::zstd, {}, 0u, "content larger than its declared size", 0},
      {"short deflate",
       CompressionMethod::deflate,
       {},
       100'001u,
       "content shorter than its declared size",
       content.size()},
  };
  test::TempFolder folder;
  std::vector<ZipWriterEntry> entries;
  for (const Case& c : cases) {
    // The label doubles as the entry name, so the expected message can be put together from it, as
    // in: CRC-32 mismatch in zip entry "bad crc stored".
    entries.push_back({.name = c.label,
                       .content = content,
                       .method = c.method,
                       .crc32 = c.crc,
                       .declared_size = c.declared_size});
  }
  ZipReader zip = open_written(folder, entries);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    std::size_t sunk = 0;
    Result<void> read = zip.read_entry(i, [&](std::span<const std::uint8_t> chunk) {
      sunk += chunk.size();
      return ok();
    });
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(),
              std::string(cases[i].error) + " in zip entry \"" + cases[i].label + "\"");
    // Only the overrun cases declare fewer bytes than the real 100,000. How much they deliver
    // before stopping depends on chunk sizes, so the check is an upper limit: at most 1,000 of a
    // declared 1,000, and nothing when 0 is declared. The other cases must match exactly.
    if (cases[i].declared_size && *cases[i].declared_size < content.size()) {
      EXPECT_LE(sunk, cases[i].bytes_sunk);
    } else {
      EXPECT_EQ(sunk, cases[i].bytes_sunk);
    }
  }
}

// Stored content is not compressed, so its two sizes have to be equal. Here six bytes are stored
// and three declared, and the error names that disagreement instead of reporting an overrun.
TEST(ZipReader, StoredEntryWithDifferingSizesFails) {
  test::TempFolder folder;
  ZipReader zip = open_written(
      folder, {{.name = "s", .content = "abcdef", .method = CompressionMethod::stored, .declared_size = 3u}});
  Result<std::string> content = read_text(zip, 0);
  ASSERT_FALSE(content);
  EXPECT_EQ(content.error().message(), "stored sizes disagree in zip entry \"s\"");
}

TEST(ZipReader, FoldersAndLinksAreRecognised) {
  struct Case {
    ZipWriterEntry entry;
    bool folder;
    bool symlink;
  };
  // A folder is known by the last character of its name, slash or backslash. A link is known by
  // the file type bits of its Unix mode: 0120777 is a symbolic link and 0100644 a regular file.
  // The link's target is ordinary entry content and plays no part in the check.
  const Case cases[] = {
      {{.name = "Game/", .content = ""}, true, false},
      {{.name = "Win\\Folder\\", .content = ""}, true, false},
      {{.name = "link", .content = "../../etc/passwd", .unix_mode = 0120777}, false, true},
      {{.name = "file", .content = "x", .unix_mode = 0100644}, false, false},
      {{.name = "dos-file", .content = "x"}, false, false},
  };
  test::TempFolder folder;
  ZipReader zip = open_cases(folder, cases);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(zip.entry(i).is_folder(), cases[i].folder) << cases[i].entry.name;
    EXPECT_EQ(zip.entry(i).is_symbolic_link(), cases[i].symlink) << cases[i].entry.name;
  }
  EXPECT_EQ(zip.entry(3).unix_mode(), 0100644u);
  // An entry written without a Unix mode reports no mode at all, which callers must keep apart
  // from a mode of 0.
  EXPECT_EQ(zip.entry(4).unix_mode(), std::nullopt);
}

// Stored and deflate entries within the limit are read in one piece and
// reach the sink as one chunk; beyond it, or with the limit at 0, they
// stream in chunks. Both give the same bytes.
TEST(ZipReader, EntriesWithinTheLimitReachTheSinkInOnePiece) {
  test::TempFolder folder;
  const std::string content = test::text_like(600'000);
  for (CompressionMethod method : {CompressionMethod::stored, CompressionMethod::deflate}) {
    SCOPED_TRACE(static_cast<int>(method));
    ZipReader zip = open_written(folder, {{.name = "a", .content = content, .method = method}});
    // The content is 600,000 bytes. A limit of 1 << 20 (1,048,576) covers it, so one chunk is due;
    // 599,999 falls one byte short and 0 turns whole reads off, so both must stream.
    for (const std::uint64_t limit : {std::uint64_t{1} << 20, std::uint64_t{599'999}, std::uint64_t{0}}) {
      SCOPED_TRACE(limit);
      std::string read;
      int chunks = 0;
      Result<void> done =
          zip.read_entry(0,
                         [&](std::span<const std::uint8_t> chunk) -> Result<void> {
                           read.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
                           ++chunks;
                           return ok();
                         },
                         {.whole_entry_bytes = limit});
      ASSERT_TRUE(done) << done.error().chain();
      EXPECT_EQ(read, content);
      if (limit >= content.size()) {
        EXPECT_EQ(chunks, 1);
      } else {
        EXPECT_GT(chunks, 1);
      }
    }
  }
}

// Streamed entries (the ones too large to be read in one piece) reach the
// sink in chunks; an error from the sink ends the read at once.
TEST(ZipReader, SinkErrorStopsTheReadBetweenChunks) {
  test::TempFolder folder;
  for (CompressionMethod method : kMethods) {
    SCOPED_TRACE(static_cast<int>(method));
    ZipReader zip =
        open_written(folder, {{.name = "big", .content = test::noise(1'000'000), .method = method}});
    // The first chunk is accepted and sets the flag; the second call sees it and returns the error
    // before counting, so `chunks` stays at 1. This needs an entry that arrives in at least two
    // chunks, hence the large content and the limit of 0: delivered in one piece, the read would
    // succeed and the sink would never be asked again.
    std::atomic<bool> cancel = false;
    int chunks = 0;
    Result<void> read = zip.read_entry(0,
                                       [&](std::span<const std::uint8_t>) -> Result<void> {
                                         if (cancel.load()) return Error("operation cancelled");
                                         ++chunks;
                                         cancel = true;
                                         return ok();
                                       },
                                       {.whole_entry_bytes = 0});
    ASSERT_FALSE(read);
    // The sink's error must come back as it was returned, so that a caller can recognise its own
    // cancellation.
    EXPECT_EQ(read.error(), Error("operation cancelled"));
    EXPECT_EQ(chunks, 1);
  }
}

// The cap is inclusive: 4,096 bytes are refused at 4,095 and accepted at 4,096. The refusal also
// leaves the reader usable, since the second call goes through the same one.
TEST(ZipReader, ReadingIntoMemoryHonoursTheCap) {
  test::TempFolder folder;
  ZipReader zip = open_written(folder, {{.name = "a", .content = test::text_like(4096)}});
  Result<std::vector<std::uint8_t>> capped = zip.read_entry_bytes(0, 4095);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().message(), "entry too large to read into memory in zip entry \"a\"");
  Result<std::vector<std::uint8_t>> whole = zip.read_entry_bytes(0, 4096);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), 4096u);
}

TEST(ZipReader, ThreadsReadingDifferentEntriesAtOnceGetTheSameBytes) {
  test::TempFolder folder;
  std::vector<ZipWriterEntry> entries;
  for (int i = 0; i < 48; ++i) {
    entries.push_back({.name = "f" + std::to_string(i),
                       .content = i % 2 == 0 ? test::text_like(150'000, static_cast<std::uint32_t>(i))
                                             : test::noise(90'000, static_cast<std::uint64_t>(i)),
                       .method = kMethods[i % 4]});
  }
  // All the threads share this one reader, which is the point of the test.
  ZipReader zip = open_written(folder, entries);
  constexpr int kThreads = 8;
  // Sized in full before any thread starts. Each thread writes only to its own row, so the results
  // need no lock.
  std::vector<std::vector<std::string>> results(kThreads, std::vector<std::string>(entries.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread walks the entries from a different start so that every
      // entry is read by several threads at overlapping times.
      for (std::size_t k = 0; k < entries.size(); ++k) {
        // Starts are six entries apart, and 8 x 6 = 48 spreads them evenly over the list. Thread 1
        // begins at entry 6 and wraps round, reaching entry 3 at k = 45.
        std::size_t i = (k + static_cast<std::size_t>(t) * 6) % entries.size();
        Result<std::string> content = read_text(zip, i);
        // A failed read is kept as text and not checked here; it cannot equal the written content,
        // so the comparison after the join reports it.
        results[static_cast<std::size_t>(t)][i] = content ? *content : "error: " + content.error().chain();
      }
    });
  }
  // Joining first makes the results complete before they are compared, and keeps the locals
  // captured by reference alive while threads use them.
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_TRUE(results[static_cast<std::size_t>(t)][i] == entries[i].content)
          << "thread " << t << " entry " << i;
    }
  }
}

TEST(ZipReader, OpeningWhatIsNoFileNamesThePathAndWhy) {
  test::TempFolder folder;
  struct Case {
    std::filesystem::path path;
    std::string why;
  };
  // The reason for the absent file is taken from the platform, since its wording differs between
  // systems. The folder does exist, so it has to be turned down for its type.
  const Case cases[] = {
      {folder / "absent.zip", platform::os_error(2).message()},  // ENOENT, ERROR_FILE_NOT_FOUND
      {folder.path(), "not a regular file"},
  };
  for (const Case& c : cases) {
    Result<ZipReader> zip = ZipReader::open_file(c.path);
    ASSERT_FALSE(zip);
    // The chain puts the outer context before the cause, joined by a colon, so a user sees both
    // which path failed and why.
    EXPECT_EQ(zip.error().chain(), "failed to open " + c.path.string() + ": " + c.why);
  }
}

}  // namespace
}  // namespace lk::archive
