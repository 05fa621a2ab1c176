#include "migration/migration_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "migration_test_home.h"

namespace lk::migration {
namespace {

namespace fs = std::filesystem;

TEST(MigrationFiles, AreTwoLinesEachEndedByALineFeedInTheirFolder) {
  testing::MigrationTestHome home;
  ASSERT_TRUE(write_migration_status(home.temp(), "failed", "old"));
  ASSERT_TRUE(write_migration_status(home.temp(), "launching", "starting embedded installer"));
  ASSERT_TRUE(write_migration_marker(home.temp(), AppMode::review, "/opt/Old Launcher's"));
  EXPECT_EQ(home.temp_file("lklauncher-legacy-migrate-status.txt"),
            "launching\nstarting embedded installer\n");
  EXPECT_EQ(home.temp_file("lklauncher-legacy-migrate.txt"), "review\n/opt/Old Launcher's\n");
}

TEST(MigrationFiles, GiveTheSystemsTextWhenTheyCannotBeWritten) {
  testing::MigrationTestHome home;
  fs::create_directories(home.temp() / "lklauncher-legacy-migrate-status.txt" / "in the way");
  const Result<void> written =
      write_migration_status(home.temp(), "launching", "starting embedded installer");
  ASSERT_FALSE(written);
#ifdef _WIN32
  EXPECT_EQ(written.error().message(), "Access denied (os error 5)");
#else
  EXPECT_EQ(written.error().message(), "Is a directory (os error 21)");
#endif
}

#ifndef _WIN32
// A link another account planted at the status file's name in the shared
// temp folder is replaced, never followed: what it points to keeps its
// bytes and mode, and the new file has a mode of its own.
TEST(MigrationFiles, APlantedLinkIsReplacedNotFollowed) {
  testing::MigrationTestHome home;
  const fs::path program = home.temp().parent_path() / "passwd";
  { std::ofstream(program) << "a program"; }
  fs::permissions(program, fs::perms::set_uid | fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const fs::perms program_mode = fs::status(program).permissions();
  const fs::path status = migration_status_path(home.temp());
  fs::create_symlink(program, status);
  ASSERT_TRUE(write_migration_status(home.temp(), "failed", "no installer"));
  EXPECT_FALSE(fs::is_symlink(status));
  EXPECT_EQ(fs::status(status).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(home.temp_file("lklauncher-legacy-migrate-status.txt"), "failed\nno installer\n");
  EXPECT_EQ(fs::status(program).permissions(), program_mode);
  fs::remove(program);
}
#endif

// A result of nullopt means that there is no report yet, and the message is then not compared.
struct StatusCase {
  const char* label;
  const char* text;
  std::optional<InstallerResult> result;
  const char* message;
};

class InstallerReportFromStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(InstallerReportFromStatus, ReadsOnlyACompleteResult) {
  const std::optional<InstallerReport> report = installer_report_from_status(GetParam().text);
  ASSERT_EQ(report.has_value(), GetParam().result.has_value()) << GetParam().label;
  if (!report) return;
  EXPECT_EQ(report->result, *GetParam().result) << GetParam().label;
  EXPECT_EQ(report->message, GetParam().message) << GetParam().label;
}

// The state line is trimmed and read in any letter case, but a message loses just its line ending:
// "  two  blanks \r\n" keeps its outer blanks. A message after "success" is dropped. "failed\n"
// alone is complete and gets a fallback text, while "failed\nIt's fu" has begun a message and has
// to wait for its line feed.
INSTANTIATE_TEST_SUITE_P(
    Texts, InstallerReportFromStatus,
    ::testing::Values(
        StatusCase{"running", "launching\nstarting embedded installer\n", std::nullopt, ""},
        StatusCase{"success", "success\ninstalled\n", InstallerResult::success, ""},
        StatusCase{"capitals and blanks", "  SUCCESS \r\nfine\r\n", InstallerResult::success, ""},
        StatusCase{"success alone", "success\n", InstallerResult::success, ""},
        StatusCase{"failed with a message", "failed\nIt's full\n", InstallerResult::failed, "It's full"},
        StatusCase{"the message unchanged", "Failed\n  two  blanks \r\n", InstallerResult::failed,
                   "  two  blanks "},
        StatusCase{"failed alone", "failed\n", InstallerResult::failed, "migration installer failed"},
        // Still being written: read again later.
        StatusCase{"half a state", "succ", std::nullopt, ""},
        StatusCase{"a state without its line feed", "success", std::nullopt, ""},
        StatusCase{"a message without its line feed", "failed\nIt's fu", std::nullopt, ""},
        StatusCase{"empty", "", std::nullopt, ""}, StatusCase{"an empty line", "\n", std::nullopt, ""},
        StatusCase{"another word", "successful\n", std::nullopt, ""}));

// The watcher reads a bounded prefix of the status file, however large the
// file: its two lines when they fit, else the first bytes (never complete).
TEST(ReadMigrationStatus, ReadsAtMostABoundedPrefix) {
  testing::MigrationTestHome home;
  const fs::path status = home.temp() / "status.txt";
  const std::string bulk(3 * kStatusReadBytes, 'x');
  struct Case {
    std::string content;
    std::string expected;
  } cases[] = {
      {"success\nok\n" + bulk, "success\nok\n"},
      {"failed\n", "failed\n"},
      {"launching\nstarting", "launching\nstarting"},
      {bulk + "\n", bulk.substr(0, kStatusReadBytes)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::write_file_atomically(status, c.content));
    EXPECT_EQ(read_migration_status(status).value_or("<error>"), c.expected) << c.content.substr(0, 20);
  }
  EXPECT_FALSE(installer_report_from_status(read_migration_status(status).value_or("")));
  EXPECT_FALSE(read_migration_status(home.temp() / "absent.txt"));
}

}  // namespace
}  // namespace lk::migration
