#include "migration/migration_files.h"

#include <gtest/gtest.h>

#include "migration_test_home.h"

namespace lk::migration {
namespace {

namespace fs = std::filesystem;

TEST(MigrationFiles, AreTwoLinesEachEndedByALineFeedInTheTempFolder) {
  testing::MigrationTestHome home;
  ASSERT_TRUE(write_migration_status("failed", "old"));
  ASSERT_TRUE(write_migration_status("launching", "starting embedded installer"));
  ASSERT_TRUE(write_migration_marker(AppMode::review, "/opt/Old Launcher's"));
  EXPECT_EQ(home.temp_file("lklauncher-legacy-migrate-status.txt"),
            "launching\nstarting embedded installer\n");
  EXPECT_EQ(home.temp_file("lklauncher-legacy-migrate.txt"), "review\n/opt/Old Launcher's\n");
}

TEST(MigrationFiles, GiveTheSystemsTextWhenTheyCannotBeWritten) {
  testing::MigrationTestHome home;
  fs::create_directories(home.temp() / "lklauncher-legacy-migrate-status.txt" / "in the way");
  const Result<void> written = write_migration_status("launching", "starting embedded installer");
  ASSERT_FALSE(written);
#ifdef _WIN32
  EXPECT_EQ(written.error().message(), "Access denied (os error 5)");
#else
  EXPECT_EQ(written.error().message(), "Is a directory (os error 21)");
#endif
}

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

}  // namespace
}  // namespace lk::migration
