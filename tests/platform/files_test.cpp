/*
 * Checks the file helpers: replacing a file in one step, reading one whole, telling the kind of an
 * entry and flushing to disk. Several write tests compare the full folder listing, so a temporary
 * left beside the target fails them just as wrong content does. In development builds a hook makes
 * one chosen step of the write fail, and the fault tests clear it again with nullopt.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no particular order, so the names are sorted to make lists
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of the
// statement, so the content can be read as soon as this returns.
void write_plain(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(AtomicWriteTest, ReplacesTheTargetWholeAndLeavesNoTemporary) {
  lk::testing::TempFolder temp;
  const fs::path target = temp.path() / "installed-games.json";
  struct Step {
    std::string bytes;
  };
  // Longer, then shorter, then empty: nothing of an earlier content survives.
  for (const Step& step : {Step{std::string(100'000, 'a')}, Step{"{}\n"}, Step{""}}) {
    ASSERT_TRUE(write_file_atomically(target, step.bytes));
    const Result<std::string> back = read_file(target);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, step.bytes);
    EXPECT_EQ(folder_entries(temp.path()), std::vector<std::string>{"installed-games.json"});
  }
}

TEST(AtomicWriteTest, KeepsThePermissionBitsOfTheTarget) {
  lk::testing::TempFolder temp;
  const fs::path target = temp.path() / "settings";
  write_plain(target, "old");
  // chmod sets the bits exactly, whatever the umask. 0640 is neither the 0600 of a mkstemp file
  // nor the 0644 a umask of 022 gives, so a replacement that kept such a mode of its own would be
  // noticed.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(write_file_atomically(target, "new"));
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  // The mask drops the file type from st_mode and keeps the permission, setuid, setgid and sticky
  // bits.
  EXPECT_EQ(status.st_mode & 07777, 0640U);
}

TEST(AtomicWriteTest, MissingFolderGivesTheSystemText) {
  lk::testing::TempFolder temp;
  const Result<void> result = write_file_atomically(temp.path() / "missing" / "file", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "No such file or directory (os error 2)");
}

TEST(AtomicWriteTest, ReplacesAFileThatIsALinkByAFileNotThroughTheLink) {
  lk::testing::TempFolder temp;
  const fs::path elsewhere = temp.path() / "elsewhere";
  write_plain(elsewhere, "untouched");
  fs::create_symlink(elsewhere, temp.path() / "store");
  // Renaming over a link replaces the folder entry itself, so store becomes a regular file and the
  // file it pointed to is left alone.
  ASSERT_TRUE(write_file_atomically(temp.path() / "store", "new"));
  EXPECT_EQ(*read_file(elsewhere), "untouched");
  EXPECT_TRUE(is_regular_file_no_follow(temp.path() / "store"));
}

#if LK_DEVELOPMENT_BUILD
// Uses the step's numeric value as an index, so kNames must follow the order of the enumerators,
// counted from 0, and a step added to the table needs a name here.
std::string step_name(const ::testing::TestParamInfo<AtomicWriteStep>& param_info) {
  static constexpr const char* kNames[] = {"CreateTemporary", "Write", "Flush", "Rename"};
  return kNames[static_cast<int>(param_info.param)];
}

class AtomicWriteFaultTest : public ::testing::TestWithParam<AtomicWriteStep> {
 protected:
  // Also runs when an ASSERT leaves the test early, so a fault that is still switched on cannot
  // reach later tests in the same process.
  void TearDown() override { fail_atomic_write_for_testing(std::nullopt); }
};

TEST_P(AtomicWriteFaultTest, AFailedStepKeepsTheOldContentAndRemovesTheTemporary) {
  lk::testing::TempFolder temp;
  const fs::path target = temp.path() / "launcher-config.json";
  write_plain(target, "old content");

  fail_atomic_write_for_testing(GetParam());
  const Result<void> result = write_file_atomically(target, "new content");
  fail_atomic_write_for_testing(std::nullopt);

  ASSERT_FALSE(result);
  // The error is the same whichever step was made to fail.
  EXPECT_EQ(result.error().message(), "Input/output error (os error 5)");
  EXPECT_EQ(*read_file(target), "old content");
  EXPECT_EQ(folder_entries(temp.path()), std::vector<std::string>{"launcher-config.json"});
  // The hook is off again: the next write goes through.
  ASSERT_TRUE(write_file_atomically(target, "new content"));
  EXPECT_EQ(*read_file(target), "new content");
}

INSTANTIATE_TEST_SUITE_P(Steps, AtomicWriteFaultTest,
                         ::testing::Values(AtomicWriteStep::CreateTemporary, AtomicWriteStep::Write,
                                           AtomicWriteStep::Flush, AtomicWriteStep::Rename),
                         step_name);
#endif

TEST(ReadFileTest, ReadsBinaryContentAndReportsAMissingFile) {
  lk::testing::TempFolder temp;
  // The explicit length is needed because the content starts with a null byte, where a plain C
  // string would end. The \r\n must come back unchanged too.
  const std::string bytes("\0\xFF\r\n tail", 8);
  write_plain(temp.path() / "data", bytes);
  EXPECT_EQ(*read_file(temp.path() / "data"), bytes);

  const Result<std::string> missing = read_file(temp.path() / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
}

TEST(EntryKindTest, TellsWhatIsThereWithoutFollowingLinks) {
  lk::testing::TempFolder temp;
  const fs::path root = temp.path();
  write_plain(root / "file", "x");
  fs::create_directory(root / "folder");
  fs::create_symlink(root / "file", root / "link-to-file");
  fs::create_symlink(root / "nowhere", root / "dangling");
  // Opening a fifo for reading waits for a writer, so a query that opened the entry instead of
  // looking at its metadata would hang here.
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);

  struct Row {
    const char* name;
    EntryKind kind;
    bool exists;
  };
  // The dangling row shows the difference between the queries: entry_kind() sees the link itself,
  // while path_exists() follows it and finds nothing. A path below a regular file, as in
  // file/below, counts as Missing and not as an error.
  const Row rows[] = {
      {"file", EntryKind::RegularFile, true},     {"folder", EntryKind::Directory, true},
      {"link-to-file", EntryKind::Symlink, true}, {"dangling", EntryKind::Symlink, false},
      {"fifo", EntryKind::Other, true},           {"missing", EntryKind::Missing, false},
      {"file/below", EntryKind::Missing, false},
  };
  for (const Row& row : rows) {
    const Result<EntryKind> kind = entry_kind(root / row.name);
    ASSERT_TRUE(kind) << row.name;
    EXPECT_EQ(*kind, row.kind) << row.name;
    EXPECT_EQ(path_exists(root / row.name), row.exists) << row.name;
    EXPECT_EQ(is_symbolic_link(root / row.name), row.kind == EntryKind::Symlink) << row.name;
    EXPECT_EQ(is_regular_file_no_follow(root / row.name), row.kind == EntryKind::RegularFile) << row.name;
  }
}

TEST(FlushFileTest, FlushesAnExistingFileAndReportsAMissingOne) {
  lk::testing::TempFolder temp;
  write_plain(temp.path() / "staged", "bytes");
  EXPECT_TRUE(flush_file_to_disk(temp.path() / "staged"));
  EXPECT_FALSE(flush_file_to_disk(temp.path() / "none"));
}

}  // namespace
}  // namespace lk::platform
