/*
 * Checks how the user's folders are worked out from HOME, XDG_DATA_HOME and TMPDIR, and how the
 * program finds its own path and working folder. The table test sets or removes both of its
 * variables for each row before asking, so the environment of whoever runs it does not change the
 * result. The local folders are expected under AppData below HOME, on Linux too.
 */
#include "platform/known_folders.h"

#include <unistd.h>

#include <ostream>

#include <gtest/gtest.h>

#include "scoped_environment.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
  // Becomes part of the test name unchanged, so it may hold only letters, digits and underscores.
  const char* name;
  KnownFolder folder;
  std::optional<std::string> home;
  // Only the roaming folder follows this variable: the local_low row sets it to /data/ada and
  // still expects a folder below HOME.
  std::optional<std::string> data_home;
  std::string expected;
};

// Names the row in test names and failure messages.
void PrintTo(const FolderCase& row, std::ostream* out) {
  *out << '"' << row.name << '"';
}

class KnownFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(KnownFolderTest, FollowsTheVariables) {
  const FolderCase& row = GetParam();
  lk::testing::ScopedEnvironment environment;
  environment.set("HOME", row.home);
  environment.set("XDG_DATA_HOME", row.data_home);

  const Result<fs::path> folder = known_folder(row.folder);
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_EQ(folder->string(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KnownFolderTest,
    ::testing::Values(
        FolderCase{"profile", KnownFolder::Profile, "/home/ada", std::nullopt, "/home/ada"},
        FolderCase{"roaming_default", KnownFolder::RoamingAppData, "/home/ada", std::nullopt,
                   "/home/ada/.local/share"},
        FolderCase{"roaming_xdg", KnownFolder::RoamingAppData, "/home/ada", "/data/ada", "/data/ada"},
        // The base-directory rules ignore relative and empty values.
        FolderCase{"roaming_relative_xdg_ignored", KnownFolder::RoamingAppData, "/home/ada", "data",
                   "/home/ada/.local/share"},
        FolderCase{"roaming_empty_xdg_ignored", KnownFolder::RoamingAppData, "/home/ada", "",
                   "/home/ada/.local/share"},
        FolderCase{"local_low", KnownFolder::LocalLow, "/home/ada", "/data/ada",
                   "/home/ada/AppData/LocalLow"},
        FolderCase{"local", KnownFolder::LocalAppData, "/home/ada", std::nullopt, "/home/ada/AppData/Local"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(KnownFolderFallbackTest, ProfileComesFromThePasswordDatabaseWithoutHome) {
  lk::testing::ScopedEnvironment environment;
  environment.set("HOME", std::nullopt);
  const Result<fs::path> folder = known_folder(KnownFolder::Profile);
  ASSERT_TRUE(folder) << folder.error().message();
  // The home folder in the password database differs between machines, so the test can ask only
  // that it is absolute.
  EXPECT_TRUE(folder->is_absolute());
}

TEST(TempFolderTest, UsesTmpdirWhenAbsolute) {
  struct Row {
    std::optional<std::string> tmpdir;
    std::string expected;
  };
  // A relative TMPDIR is treated like an unset one, and both give /tmp. Nothing here creates
  // /var/tmp/lk, so the value is expected back without the folder having to exist.
  for (const Row& row :
       {Row{"/var/tmp/lk", "/var/tmp/lk"}, Row{std::nullopt, "/tmp"}, Row{"relative", "/tmp"}}) {
    lk::testing::ScopedEnvironment environment;
    environment.set("TMPDIR", row.tmpdir);
    EXPECT_EQ(temp_folder().string(), row.expected);
  }
}

TEST(ProgramPathTest, NamesThisTestProgram) {
  const Result<fs::path> program = current_program_path();
  ASSERT_TRUE(program);
  // Tied to the name of the test executable: renaming that program means changing this line.
  EXPECT_EQ(program->filename(), "platform_tests");
  const Result<fs::path> folder = current_program_folder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, program->parent_path());
}

TEST(WorkingFolderTest, MatchesTheSystemsAnswer) {
  char buffer[4096];
  // getcwd returns null when the path does not fit the buffer, which stops the test before the
  // buffer is compared.
  ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
  const Result<fs::path> folder = current_working_folder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->string(), buffer);
}

}  // namespace
}  // namespace lk::platform
