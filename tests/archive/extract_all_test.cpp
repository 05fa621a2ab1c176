#include "archive/extract_all.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sample_data.h"
#include "support/links.h"
#include "support/zip_writer.h"
#include "temp_folder.h"
#include "text/path_text.h"

namespace lk::archive {
namespace {

namespace fs = std::filesystem;
using test::ZipWriterEntry;
using text::path_to_utf8;
using text::utf8_to_path;

std::string read_file(const fs::path& path) {
  // Binary mode keeps line ends as they are on Windows. A file that can't be opened reads as an
  // empty string, so only a comparison with non-empty content also proves that the file exists.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& content) {
  // Replaces any earlier content; the temporary stream closes the file before the function
  // returns.
  std::ofstream(path, std::ios::binary) << content;
}

// The path below `root` as UTF-8 with "/" between its names.
std::string relative_text(const fs::path& path, const fs::path& root) {
  std::string text;
  // Iterating over a path gives its names without the separators, so the text is the same on
  // systems that separate with a backslash.
  for (const fs::path& name : fs::relative(path, root)) {
    if (!text.empty()) text += '/';
    text += path_to_utf8(name);
  }
  return text;
}

// Every path below `root` (folders with a trailing "/") mapped to its content.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> found;
  // The iterator lists a link to a folder but does not descend into it, so nothing outside `root`
  // enters the map.
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
    std::string relative = relative_text(item.path(), root);
    // Has to come before the folder test: is_directory() follows links and would report a link to
    // a folder as a plain folder.
    if (item.is_symlink()) {
      found[relative] = "-> " + path_to_utf8(fs::read_symlink(item.path()));
    } else if (item.is_directory()) {
      // The trailing "/" keeps an empty folder apart from an empty file, which both map to "".
      found[relative + "/"] = "";
    } else {
      found[relative] = read_file(item.path());
    }
  }
  return found;
}

// The steps stay available when the run fails, so a test can check what was reported before the
// error.
struct Outcome {
  Result<void> result;
  std::vector<std::pair<std::string, EntryOutcome>> steps;
};

Outcome extract(const test::TempFolder& folder, const std::vector<ZipWriterEntry>& entries,
                ExtractOptions options) {
  test::write_zip(folder / "in.zip", entries);
  Result<ZipReader> zip = ZipReader::open_file(folder / "in.zip");
  // An archive that does not open gives its error with no steps, just as a failed extraction
  // would.
  if (!zip) return {std::move(zip).error(), {}};
  Outcome run{ok(), {}};
  // Replaces any callback the caller has set. The vector grows without a lock, so this relies on
  // extract_all never making two of these calls at the same time, however many threads it uses.
  options.on_step = [&](const ExtractStep& step) { run.steps.emplace_back(step.entry.name, step.outcome); };
  run.result = extract_all(*zip, folder / "out", options);
  return run;
}

TEST(ExtractAll, WritesTheTreeAndReportsEveryEntryInArchiveOrder) {
  std::vector<ZipWriterEntry> entries = {
      {.name = "Game/", .content = ""},
      {.name = "Game/Game.exe", .content = test::noise(300'000), .method = CompressionMethod::stored},
      {.name = "Game/Data/level1", .content = test::text_like(500'000), .method = CompressionMethod::zstd},
      {.name = "Game\\Win\\style.txt", .content = "backslashes", .method = CompressionMethod::bzip2},
      {.name = "Game/empty", .content = ""},
      {.name = "Game/Data/level1", .content = "the later entry wins"},
  };
  // "Game/Data/" and "Game/Win/" have no entries of their own; they must appear as parents of the
  // files in them. The backslashes of one entry become folders too.
  const std::map<std::string, std::string> expected = {
      {"Game/", ""},
      {"Game/Data/", ""},
      {"Game/Data/level1", "the later entry wins"},
      {"Game/Game.exe", entries[1].content},
      {"Game/Win/", ""},
      {"Game/Win/style.txt", "backslashes"},
      {"Game/empty", ""},
  };
  for (std::size_t threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    test::TempFolder folder;
    Outcome run = extract(folder, entries, {.threads = threads});
    ASSERT_TRUE(run.result) << run.result.error().chain();
    EXPECT_TRUE(tree(folder / "out") == expected);
    // Stops on a wrong count before the loop indexes the steps.
    ASSERT_EQ(run.steps.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(run.steps[i].first, entries[i].name);
      // Entry 0 is the one folder entry. The first "Game/Data/level1" is reported as written as
      // well, although the last entry of that name supplies the content.
      EXPECT_EQ(run.steps[i].second, i == 0 ? EntryOutcome::folder_made : EntryOutcome::file_written);
    }
  }
}

// Of entries naming one file, in any case, the last in the archive wins,
// however their decompression ends: a large early entry of the name
// finishes after a small late one. Names spelled differently stay apart
// where the system tells case apart.
TEST(ExtractAll, TheLastEntryOfANameWinsWhicheverFinishesFirst) {
  const std::string large = test::text_like(3'000'000, 9);
  const std::vector<ZipWriterEntry> entries = {
      {.name = "Data/level", .content = large, .method = CompressionMethod::bzip2},
      {.name = "Data/other", .content = "other"},
      {.name = "Data/level", .content = "the last one"},
      {.name = "data/LEVEL.txt", .content = "first spelling"},
      {.name = "Data/level.TXT", .content = "second spelling"},
  };
  for (std::size_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    test::TempFolder folder;
    Outcome run = extract(folder, entries, {.threads = threads});
    ASSERT_TRUE(run.result) << run.result.error().chain();
    EXPECT_EQ(read_file(folder / "out/Data/level"), "the last one");
    EXPECT_EQ(read_file(folder / "out/Data/other"), "other");
    // Where case tells the names apart both files are there, else one: the later entry's.
    const fs::path first = folder / "out/data/LEVEL.txt";
    const fs::path second = folder / "out/Data/level.TXT";
    // Holds on either kind of system, as this is the spelling of the later entry.
    EXPECT_EQ(read_file(second), "second spelling");
    // Where case is ignored, both paths reach the same file and reading `first` would give "second
    // spelling", so its own content is checked only when the files differ.
    if (!fs::equivalent(first, second)) {
      EXPECT_EQ(read_file(first), "first spelling");
    }
  }
}

// On Windows "DATAFI~1.BIN" can be the short name of "datafile.bin"; where
// it is not, both files are there.
TEST(ExtractAll, APossibleShortNameStillLetsTheLastEntryWin) {
  const std::vector<ZipWriterEntry> entries = {
      {.name = "DATAFI~1.BIN", .content = test::text_like(3'000'000, 5), .method = CompressionMethod::bzip2},
      {.name = "datafile.bin", .content = "the last one"},
  };
  for (std::size_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    test::TempFolder folder;
    Outcome run = extract(folder, entries, {.threads = threads});
    ASSERT_TRUE(run.result) << run.result.error().chain();
    // Only the later name is checked, because whether the first one is a file of its own depends
    // on the system.
    EXPECT_EQ(read_file(folder / "out/datafile.bin"), "the last one");
  }
}

TEST(ExtractAll, EntriesNamedLikeTempFilesDisturbNoOtherEntry) {
  std::vector<ZipWriterEntry> entries;
  std::map<std::string, std::string> expected;
  // Even numbers give ".lk-extract-1.tmp", then 3 and 5, and odd ones give "file1", "file3" and
  // "file5". The two kinds alternate so that ordinary files are written between the entries with
  // temp-like names.
  for (int i = 0; i < 6; ++i) {
    std::string name =
        i % 2 == 0 ? ".lk-extract-" + std::to_string(i + 1) + ".tmp" : "file" + std::to_string(i);
    entries.push_back({.name = name, .content = "content " + std::to_string(i)});
    expected[name] = "content " + std::to_string(i);
  }
  for (std::size_t threads : {1u, 4u}) {
    test::TempFolder folder;
    Outcome run = extract(folder, entries, {.threads = threads});
    ASSERT_TRUE(run.result) << run.result.error().chain();
    // Comparing the whole tree finds both an entry that was overwritten or removed and a temp file
    // left behind.
    EXPECT_TRUE(tree(folder / "out") == expected);
  }
}

// The names reach the disk as their own characters, not as the system's code
// page makes them, and an error names its path in UTF-8.
TEST(ExtractAll, NamesOutsideAsciiLandUnderAFolderNamedOutsideAscii) {
  test::TempFolder folder;
  // Goes through utf8_to_path because a path built straight from a narrow string would be read in
  // the system's code page on Windows.
  const fs::path out = folder.path() / utf8_to_path("Émberwake ✓ 漢字");
  test::write_zip(folder / "in.zip",
                  {{.name = "Данные/é.txt", .content = "one"},
                   {.name = "漢字/🔥 ✓.dat", .content = "two", .method = CompressionMethod::zstd}});
  Result<ZipReader> zip = ZipReader::open_file(folder / "in.zip");
  ASSERT_TRUE(zip) << zip.error().chain();
  const Result<void> run = extract_all(*zip, out, {});
  ASSERT_TRUE(run) << run.error().chain();
  const std::map<std::string, std::string> expected = {
      {"Данные/", ""}, {"Данные/é.txt", "one"}, {"漢字/", ""}, {"漢字/🔥 ✓.dat", "two"}};
  EXPECT_TRUE(tree(out) == expected);
  EXPECT_EQ(read_file(out / utf8_to_path("Данные") / utf8_to_path("é.txt")), "one");

  fs::remove_all(out / utf8_to_path("Данные"));
  // Puts a file where the archive needs a folder, so the second run has to fail on exactly this
  // path. The folder from the first run is removed before, since a file can't be created under its
  // name.
  write_file(out / utf8_to_path("Данные"), "in the way");
  const Result<void> blocked = extract_all(*zip, out, {});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message(), "not a folder: " + path_to_utf8(out / utf8_to_path("Данные")));
}

// The first and last entries are harmless and all between them must be refused. The tests below
// loop from index 1 to the one before the last, so a new hostile entry belongs in between. Mode
// 0120777 marks a symbolic link, whose content ".." is its target.
const std::vector<ZipWriterEntry> kHostile = {
    {.name = "ok.txt", .content = "fine"},
    {.name = "../outside.txt", .content = "x"},
    {.name = "C:/drive.txt", .content = "x"},
    {.name = "/absolute.txt", .content = "x"},
    {.name = "sub\\..\\..\\back.txt", .content = "x"},
    {.name = "NUL.txt", .content = "x"},
    {.name = "link", .content = "..", .unix_mode = 0120777},
    {.name = "last.txt", .content = "fine too"},
};

// A game archive made on Unix marks its programs executable; without the bit
// an installed game could not be started on such a system.
TEST(ExtractAll, KeepsTheOwnersExecuteBitOfEntriesMadeOnUnix) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files have no execute bit";
#endif
  test::TempFolder folder;
  Outcome run = extract(folder,
                        {{.name = "Game", .content = "program", .unix_mode = 0100755},
                         {.name = "data.txt", .content = "data", .unix_mode = 0100644},
                         {.name = "plain.txt", .content = "made elsewhere"}},
                        {});
  ASSERT_TRUE(run.result) << run.result.error().chain();
  const auto executable = [&](const char* name) {
    // Looks at the owner's bit alone, since the umask may change the other permissions.
    return (fs::status(folder / "out" / name).permissions() & fs::perms::owner_exec) != fs::perms::none;
  };
  EXPECT_TRUE(executable("Game"));
  EXPECT_FALSE(executable("data.txt"));
  EXPECT_FALSE(executable("plain.txt"));
}

TEST(ExtractAll, UnsafeEntriesAreSkippedWithoutATrace) {
  test::TempFolder folder;
  Outcome run = extract(folder, kHostile, {.unsafe_entries = UnsafeEntries::skip});
  ASSERT_TRUE(run.result) << run.result.error().chain();
  std::map<std::string, std::string> expected = {{"ok.txt", "fine"}, {"last.txt", "fine too"}};
  EXPECT_TRUE(tree(folder / "out") == expected);
  // Covers the whole temp folder and not just "out": an entry such as "../outside.txt" would land
  // next to in.zip, where the comparison above can't see it.
  std::map<std::string, std::string> everything = {{"in.zip", read_file(folder / "in.zip")}, {"out/", ""}};
  for (const auto& [name, content] : expected)
    everything["out/" + name] = content;
  EXPECT_TRUE(tree(folder.path()) == everything) << "something was written outside the target";
  // Skipped entries are reported too, so there is one step for each entry of the archive.
  ASSERT_EQ(run.steps.size(), kHostile.size());
  for (std::size_t i = 1; i + 1 < kHostile.size(); ++i)
    EXPECT_EQ(run.steps[i].second, EntryOutcome::skipped);
}

TEST(ExtractAll, UnsafeEntriesFailTheRunBeforeAnythingIsWritten) {
  for (std::size_t bad = 1; bad + 1 < kHostile.size(); ++bad) {
    SCOPED_TRACE(kHostile[bad].name);
    test::TempFolder folder;
    // The harmless entry comes first, so a run that checked each name only when its turn came
    // would already have written ok.txt.
    Outcome run = extract(folder, {kHostile[0], kHostile[bad]}, {.unsafe_entries = UnsafeEntries::fail});
    ASSERT_FALSE(run.result);
    const std::string& message = run.result.error().message();
    // A link entry can have a harmless name, as "link" does, so it is refused with a message of
    // its own.
    EXPECT_TRUE(message.starts_with("unsafe entry name: ") ||
                message.starts_with("link entries are not extracted"))
        << message;
    // Not even the target folder may be made before the names are checked.
    EXPECT_FALSE(fs::exists(folder / "out"));
  }
}

TEST(ExtractAll, NeverWritesThroughALinkAlreadyInTheFolder) {
  test::TempFolder folder;
  fs::create_directories(folder / "out");
  fs::create_directories(folder / "elsewhere");
  write_file(folder / "elsewhere/victim.txt", "untouched");
  LK_LINK_OR_SKIP(folder / "elsewhere", folder / "out/linked-folder");
  // Under wine a link to a file shows as the file: it still must not be
  // written through.
  lk::test::make_symbolic_link(folder / "elsewhere/victim.txt", folder / "out/linked-file");

  Outcome into_folder = extract(folder, {{.name = "linked-folder/new.txt", .content = "x"}}, {});
  ASSERT_FALSE(into_folder.result);
  EXPECT_TRUE(into_folder.result.error().message().starts_with("refusing to extract through the link"))
      << into_folder.result.error().message();

  Outcome onto_file = extract(folder, {{.name = "linked-file", .content = "replaced"}}, {});
  ASSERT_TRUE(onto_file.result) << onto_file.result.error().chain();
  EXPECT_FALSE(platform::is_symbolic_link(folder / "out/linked-file"));
  EXPECT_EQ(read_file(folder / "out/linked-file"), "replaced");

  std::map<std::string, std::string> outside = {{"victim.txt", "untouched"}};
  EXPECT_TRUE(tree(folder / "elsewhere") == outside);
}

// A link to a folder already in the folder is never extracted through, on
// every system: the link is made as the system makes one (under wine by the
// host, whose links Windows sees as reparse points).
TEST(ExtractAll, NeverExtractsThroughAFolderLink) {
  test::TempFolder folder;
  fs::create_directories(folder / "out");
  fs::create_directories(folder / "elsewhere");
  write_file(folder / "elsewhere/victim.txt", "untouched");
  lk::test::make_symbolic_link("../elsewhere", folder / "out/linked-folder");

  Outcome into_folder = extract(folder, {{.name = "linked-folder/victim.txt", .content = "replaced"}}, {});
  ASSERT_FALSE(into_folder.result);
  EXPECT_TRUE(into_folder.result.error().message().starts_with("refusing to extract through the link"))
      << into_folder.result.error().message();
  EXPECT_EQ(read_file(folder / "elsewhere/victim.txt"), "untouched");
}

// A failing entry leaves its destination as it was (a previous version, or
// nothing: then the file it was written to straight away is gone) and no
// temp file behind; the entries before it stay written.
TEST(ExtractAll, AFailingEntryLeavesNothingHalfWritten) {
  struct Case {
    const char* label;
    ZipWriterEntry entry;
    const char* error;
  };
  const std::string content = test::text_like(400'000);
  // The data itself is intact in each case and only the record about it is wrong: a CRC of 7, or a
  // declared size of 1000 or 500,000 for 400,000 bytes of content.
  const Case cases[] = {
      {"bad crc", {.name = "data.bin", .content = content, .crc32 = 7u}, "CRC-32 mismatch"},
      {"overrun",
       {.name = "data.bin", .content = content, .declared_size = 1000u},
       "larger than its declared size"},
      {"short",
       {.name = "data.bin", .content = content, .declared_size = 500'000u},
       "shorter than its declared size"},
  };
  // Read in one piece (then again streaming, to fail the same way) and streamed from the start.
  for (const std::uint64_t whole_entry_bytes : {ReadOptions{}.whole_entry_bytes, std::uint64_t{0}})
    for (const bool previous : {true, false})
      for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SCOPED_TRACE(whole_entry_bytes);
        SCOPED_TRACE(previous);
        test::TempFolder folder;
        fs::create_directories(folder / "out");
        // With a previous version the old content must survive; without one, data.bin must not
        // exist afterwards.
        if (previous) write_file(folder / "out/data.bin", "previous version");
        Outcome run = extract(folder, {{.name = "first.txt", .content = "first"}, c.entry},
                              {.threads = 2, .read = {.whole_entry_bytes = whole_entry_bytes}});
        ASSERT_FALSE(run.result);
        EXPECT_NE(run.result.error().message().find(c.error), std::string::npos)
            << run.result.error().message();
        // first.txt stands before the failing entry, so it must be there even with two threads at
        // work.
        std::map<std::string, std::string> expected = {{"first.txt", "first"}};
        if (previous) expected["data.bin"] = "previous version";
        EXPECT_TRUE(tree(folder / "out") == expected);
      }
}

// Entries small enough are read and inflated in one piece (libdeflate); the
// tree must be byte for byte the one that streaming them (zlib, bzip2, zstd)
// gives, for every method and every size around the limit.
TEST(ExtractAll, EntriesReadInOnePieceGiveTheStreamedTree) {
  constexpr std::size_t kLimit = 64 * 1024;
  constexpr std::size_t kDefaultLimit = ReadOptions{}.whole_entry_bytes;
  // Sits on both sides of the limit with 65535, 65536 and 65537, and adds the empty file, tiny
  // ones and one of 196625 bytes that is well above it.
  const std::size_t sizes[] = {0, 1, 1000, kLimit - 1, kLimit, kLimit + 1, 3 * kLimit + 17};
  const CompressionMethod methods[] = {CompressionMethod::stored, CompressionMethod::deflate,
                                       CompressionMethod::bzip2, CompressionMethod::zstd};
  std::vector<ZipWriterEntry> entries;
  std::map<std::string, std::string> expected;
  for (const CompressionMethod method : methods) {
    for (const std::size_t size : sizes) {
      for (const bool text : {true, false}) {
        // The method's number serves as the folder, and kind and size as the file name, so no two
        // entries share a path and none replaces another.
        const std::string name =
            std::to_string(static_cast<int>(method)) + (text ? "/text-" : "/noise-") + std::to_string(size);
        entries.push_back({.name = name,
                           .content = text ? test::text_like(size, static_cast<std::uint32_t>(size))
                                           : test::noise(size, size),
                           .method = method});
        expected[name] = entries.back().content;
      }
    }
    // The archive has no entry for the folder, but extraction makes it as a parent and tree()
    // lists it.
    expected[std::to_string(static_cast<int>(method)) + "/"] = "";
  }
  // Repeats the boundary at the limit that applies when the caller sets none, with deflate only.
  for (const std::size_t size : {kDefaultLimit - 1, kDefaultLimit, kDefaultLimit + 1}) {
    const std::string name = "default/" + std::to_string(size);
    entries.push_back(
        {.name = name, .content = test::text_like(size, 3), .method = CompressionMethod::deflate});
    expected[name] = entries.back().content;
  }
  expected["default/"] = "";

  test::TempFolder streamed;
  // A limit of 0 makes the entries stream. This tree is checked against the original contents
  // first, so it can serve as the reference for the runs below.
  ASSERT_TRUE(extract(streamed, entries, {.read = {.whole_entry_bytes = 0}}).result);
  EXPECT_TRUE(tree(streamed / "out") == expected);
  for (const std::uint64_t limit : {std::uint64_t{kLimit}, std::uint64_t{kDefaultLimit}}) {
    SCOPED_TRACE(limit);
    test::TempFolder whole;
    Outcome run = extract(whole, entries, {.read = {.whole_entry_bytes = limit}});
    ASSERT_TRUE(run.result) << run.result.error().chain();
    EXPECT_TRUE(tree(whole / "out") == tree(streamed / "out"));
  }
}

TEST(ExtractAll, AnEncryptedEntryAnywhereFailsBeforeAnythingIsWritten) {
  test::TempFolder folder;
  // The encrypted entry comes second, after one that could be extracted. That the folder is
  // missing and no step was reported shows that the whole archive is checked before the first
  // write.
  Outcome run = extract(
      folder, {{.name = "a.txt", .content = "a"}, {.name = "b.txt", .content = "b", .encrypted_flag = true}},
      {});
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message(), "encrypted entries are not supported in zip entry \"b.txt\"");
  EXPECT_FALSE(fs::exists(folder / "out"));
  EXPECT_TRUE(run.steps.empty());
}

TEST(ExtractAll, CancelStopsAfterTheCommittedEntriesAndCleansUp) {
  test::TempFolder folder;
  std::vector<ZipWriterEntry> entries;
  for (int i = 0; i < 20; ++i)
    entries.push_back({.name = "f" + std::to_string(i), .content = test::noise(50'000)});
  test::write_zip(folder / "in.zip", entries);
  Result<ZipReader> zip = ZipReader::open_file(folder / "in.zip");
  ASSERT_TRUE(zip);
  // Atomic because the callback sets it while other threads may be reading it. The options hold
  // only its address, so it has to outlive the run.
  std::atomic<bool> cancel = false;
  std::size_t steps = 0;
  ExtractOptions options{.threads = 4, .cancel = &cancel, .on_step = [&](const ExtractStep&) {
                           // Sets the flag from inside the third step. Entries that other threads
                           // have already decompressed by then must not be committed, so the count
                           // stays at 3.
                           if (++steps == 3) cancel = true;
                         }};
  Result<void> result = extract_all(*zip, folder / "out", options);
  ASSERT_FALSE(result);
  // Compares the whole error, so a caller can recognise a cancelled run by equality with
  // kCancelledMessage.
  EXPECT_EQ(result.error(), Error(kCancelledMessage));
  EXPECT_EQ(steps, 3u);
  std::map<std::string, std::string> expected;
  for (int i = 0; i < 3; ++i)
    expected["f" + std::to_string(i)] = entries[static_cast<std::size_t>(i)].content;
  // Exactly f0, f1 and f2 may be there: entries are committed in archive order, and the temp files
  // of those still in progress are gone.
  EXPECT_TRUE(tree(folder / "out") == expected);
}

}  // namespace
}  // namespace lk::archive
