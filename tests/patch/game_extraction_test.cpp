/*
 * Writes small zip archives, unpacks them with extract_game_archive and checks the resulting
 * folder tree and the progress events. The fixture keeps the archive, the install folder and an
 * outside folder side by side in one temporary directory, so a file that escapes the install
 * folder lands where a test can look for it. Progress runs from 70 to 100 percent, and a
 * successful run ends with one event more than the entries it unpacked.
 */
#include "patch/game_extraction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "patch/recorded_events.h"
#include "platform/files.h"
#include "support/links.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Every path below `root`, relative, links included and not followed.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> names;
  // The iterator does not descend into linked folders by default, so a link appears as one name
  // and what it points to stays out of the set.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    names.insert(fs::relative(it->path(), root).generic_string());
  }
  return names;
}

class GameExtractionTest : public testing::Test {
 protected:
  // Writes the archive anew at each call, so one test can unpack several different archives.
  Result<void> extract(const std::vector<test::ZipWriterEntry>& entries, test::RecordedEvents& events) {
    test::write_zip(archive, entries);
    return extract_game_archive(cancel, archive, install, events.sink());
  }

  test::TempDir temp;
  fs::path archive = temp.path() / "Game.zip";
  fs::path install = temp.path() / "install";
  fs::path outside = temp.path() / "outside";
  std::atomic<bool> cancel{false};
};

// The 30 percent left for extraction is shared out by bytes: after 1000 of 4000 bytes it stands at
// 70 + 30 * 1000 / 4000 = 77.5. The folder entry adds no bytes and stays at 70. The fourth event
// closes the run with a null currentFile.
TEST_F(GameExtractionTest, ProgressFromSeventyToOneHundred) {
  test::RecordedEvents events(std::chrono::milliseconds(0));
  ASSERT_TRUE(extract({{.name = "Game/"},
                       {.name = "Game/Game.exe", .content = std::string(1000, 'g')},
                       {.name = "Game/Data/level1", .content = std::string(3000, 'l')}},
                      events));
  const std::vector<test::RecordedEvent> list = events.list();
  ASSERT_EQ(list.size(), 4u);
  const std::vector<double> percentages = {70.0, 77.5, 100.0, 100.0};
  const std::vector<std::string> files = {"Game/", "Game/Game.exe", "Game/Data/level1", "<null>"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, "operation-state-update");
    EXPECT_EQ(list[i].text("phase"), "extracting");
    EXPECT_EQ(list[i].number("percentage"), percentages[i]) << i;
    EXPECT_EQ(list[i].text("currentFile"), files[i]) << i;
    // The closing event has index 3 but completes no further entry, so the expected count stops at
    // 3.
    EXPECT_EQ(list[i].number("completedFiles"), static_cast<double>(std::min<std::size_t>(i + 1, 3)));
    EXPECT_EQ(list[i].number("totalFiles"), 3.0);
    EXPECT_EQ(list[i].number("totalBytes"), 4000.0);
  }
  EXPECT_EQ(list.back().number("downloadedBytes"), 4000.0);
  EXPECT_EQ(list.back().number("speedBps"), 0.0);
  EXPECT_EQ(platform::read_file(install / "Game" / "Data" / "level1").value_or(""), std::string(3000, 'l'));
}

// With no bytes at all to divide by, progress counts entries instead: each of the four is worth 30
// / 4 = 7.5, giving 77.5 and then 85.
TEST_F(GameExtractionTest, FoldersAndEmptyFilesCountEntries) {
  test::RecordedEvents events(std::chrono::milliseconds(0));
  ASSERT_TRUE(extract({{.name = "a/"}, {.name = "a/empty"}, {.name = "b/"}, {.name = "c"}}, events));
  const std::vector<test::RecordedEvent> list = events.list();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].number("percentage"), 77.5);
  EXPECT_EQ(list[1].number("percentage"), 85.0);
}

TEST_F(GameExtractionTest, HostileNamesAreSkippedAndNothingLeavesTheFolder) {
  fs::create_directories(outside);
  ASSERT_TRUE(platform::write_file_atomically(outside / "sentinel", "keep"));
  // These names climb out of the folder, are absolute, or mean something special on Windows, such
  // as devices, streams and trailing dots or blanks. They are refused on each platform the test
  // runs on. The name with a NUL needs its explicit length, or the string would end at "nu".
  const std::vector<std::string> hostile = {
      "../outside/sentinel",
      "../escape.txt",
      "/abs.txt",
      "C:/x.txt",
      "C:x.txt",
      "a/../../up.txt",
      "a\\..\\..\\b.txt",
      "\\\\server\\share\\f",
      "dir/trailing.",
      "dir/blank ",
      "CON",
      "nul.txt",
      "lpt1",
      "x:stream",
      std::string("nu\0l", 4),
      "ctl\x01.txt",
      "..",
      "",
  };
  std::vector<test::ZipWriterEntry> entries;
  for (const std::string& name : hostile)
    entries.push_back({.name = name, .content = "evil"});
  // The mode's high bits 0120000 mark a symbolic link in Unix terms, and the content is its
  // target. The entry has to be skipped, neither made as a link nor written as a file.
  entries.push_back({.name = "link", .content = "../outside/sentinel", .unix_mode = 0120777});
  entries.push_back({.name = "ok.txt", .content = "fine"});
  test::RecordedEvents events(std::chrono::milliseconds(0));
  ASSERT_TRUE(extract(entries, events));

  EXPECT_EQ(tree(install), std::set<std::string>{"ok.txt"});
  EXPECT_EQ(tree(outside), std::set<std::string>{"sentinel"});
  EXPECT_EQ(platform::read_file(outside / "sentinel").value_or(""), "keep");
  EXPECT_FALSE(fs::exists(temp.path() / "escape.txt"));
  const std::vector<test::RecordedEvent> list = events.list();
  ASSERT_EQ(list.size(), 2u);  // ok.txt and the final event: skipped entries send none
  // ok.txt is the last entry, yet its event stays below 100: skipped entries count in the totals
  // but not as work done. The closing event makes up the difference.
  EXPECT_LT(list[0].number("percentage"), 100.0);
  EXPECT_EQ(list[0].number("totalFiles"), static_cast<double>(entries.size()));
  EXPECT_EQ(list[1].number("percentage"), 100.0);
}

TEST_F(GameExtractionTest, NeverWritesThroughALinkInTheFolder) {
  fs::create_directories(outside);
  fs::create_directories(install);
  // The archive's own name "Data/level1" is harmless; it is the folder already on disk that leads
  // elsewhere. The run has to fail rather than create the file in the outside folder.
  LK_LINK_OR_SKIP(outside, install / "Data");
  test::RecordedEvents events;
  EXPECT_FALSE(extract({{.name = "Data/level1", .content = "x"}}, events));
  EXPECT_TRUE(fs::is_empty(outside));
}

// The first row unpacks to the right length but the wrong checksum; the second inflates to 5000
// bytes where 100 were declared. Both fail with no partly written or temporary file left, while
// good.bin, finished earlier, stays.
TEST_F(GameExtractionTest, DamagedEntriesLeaveNoFileBehind) {
  struct Case {
    std::string name;
    test::ZipWriterEntry entry;
  };
  const std::vector<Case> cases = {
      {"bad CRC", {.name = "Game/bad.bin", .content = std::string(5000, 'c'), .crc32 = 0x12345678u}},
      {"output beyond the declared size",
       {.name = "Game/bad.bin",
        .content = std::string(5000, 'c'),
        .method = archive::CompressionMethod::deflate,
        .declared_size = 100u}},
  };
  for (const Case& row : cases) {
    // The tree is compared as a whole, so files from the previous row must be gone.
    fs::remove_all(install);
    test::RecordedEvents events;
    Result<void> done = extract({{.name = "Game/good.bin", .content = "good"}, row.entry}, events);
    EXPECT_FALSE(done) << row.name;
    EXPECT_EQ(tree(install), (std::set<std::string>{"Game", "Game/good.bin"})) << row.name;
  }
}

// The encrypted entry comes second, so the missing first.txt shows that the entries are checked
// before the first one is unpacked.
TEST_F(GameExtractionTest, EncryptedEntryFailsBeforeAnythingIsWritten) {
  test::RecordedEvents events;
  EXPECT_FALSE(extract(
      {{.name = "first.txt", .content = "a"}, {.name = "secret", .content = "b", .encrypted_flag = true}},
      events));
  EXPECT_FALSE(fs::exists(install / "first.txt"));
  EXPECT_TRUE(events.list().empty());
}

TEST_F(GameExtractionTest, CancelStopsBeforeTheNextEntry) {
  cancel = true;
  test::RecordedEvents events;
  Result<void> done = extract({{.name = "a.txt", .content = "a"}}, events);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "operation cancelled");
  EXPECT_FALSE(fs::exists(install / "a.txt"));
}

TEST_F(GameExtractionTest, ReplacesNamedFilesKeepsOthersAndClearsStaleTemporaries) {
  fs::create_directories(install / "Game");
  ASSERT_TRUE(platform::write_file_atomically(install / "Game" / "Game.exe", "old"));
  ASSERT_TRUE(platform::write_file_atomically(install / "Game" / "save.dat", "mine"));
  // The archive does not name this leftover, yet it must be gone afterwards, while save.dat,
  // equally unnamed, must stay.
  ASSERT_TRUE(platform::write_file_atomically(install / "Game" / ".lk-extract-0123abcd-1.tmp", "half"));
  test::RecordedEvents events;
  ASSERT_TRUE(extract({{.name = "Game/Game.exe", .content = "new"}}, events));
  EXPECT_EQ(tree(install), (std::set<std::string>{"Game", "Game/Game.exe", "Game/save.dat"}));
  EXPECT_EQ(platform::read_file(install / "Game" / "Game.exe").value_or(""), "new");
}

}  // namespace
}  // namespace lk
