/*
 * Checks where helper programs are looked for and how the uninstaller is copied into a game
 * folder. program_candidates gives the ordered places, the find functions return the first one
 * that holds a regular file, and deploy_uninstaller copies the program found under the name
 * "uninstall". Development builds put places relative to the working folder ahead of those beside
 * the launcher, so some expectations depend on LK_DEVELOPMENT_BUILD.
 */
#include "game/program_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/program_files.h"
#include "support/game_test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// The programs' file names on this system ("purgewell.exe" on Windows).
const std::string kPurgewell = platform::program_file_name("purgewell");
const std::string kUninstall = platform::program_file_name("uninstall");

TEST(ProgramCandidatesTest, WorkingTreeRowsOnlyInDevelopmentBuilds) {
  std::vector<fs::path> expected;
  // These rows stay relative and are therefore resolved against the working folder at the time of
  // the search. They come first, so a freshly built program wins over an installed one.
  if (LK_DEVELOPMENT_BUILD) {
    for (const char* place : {"bin/", "resources/bin/", "src-vellum/bin/", "src-vellum/target/debug/",
                              "src-vellum/target/release/", "target/debug/", "target/release/"}) {
      expected.emplace_back(std::string(place) + "purgewell");
    }
  }
  for (const char* place : {"", "bin/", "resources/bin/", "../Resources/bin/"}) {
    expected.push_back(fs::path("/opt/lk") / (std::string(place) + "purgewell"));
  }
  EXPECT_EQ(program_candidates("purgewell", fs::path("/opt/lk")), expected);
  // With no launcher folder the four rows beside it drop out, which leaves the seven working-tree
  // rows or nothing.
  EXPECT_EQ(program_candidates("purgewell", std::nullopt).size(), LK_DEVELOPMENT_BUILD ? 7u : 0u);
}

class ProgramSearchTest : public testing::Test {
 protected:
  // Returns void because ASSERT_TRUE needs that. A failure ends only this helper, and the calling
  // test goes on.
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(platform::write_file_atomically(path, text));
  }
  test::GameTestHome home;
};

TEST_F(ProgramSearchTest, FindsRegularFilesByRowOrder) {
  const AppConfig config = home.config();
  EXPECT_EQ(find_uninstaller_program(config), std::nullopt);
  // This folder sits at the first launcher row under the program's own name, so the search has to
  // step over it to reach bin/ below.
  fs::create_directories(home.launcher_dir() / kPurgewell);  // a folder never counts
  EXPECT_EQ(find_uninstaller_program(config), std::nullopt);
  write(home.launcher_dir() / "bin" / kPurgewell, "b");
  EXPECT_EQ(find_uninstaller_program(config), home.launcher_dir() / "bin" / kPurgewell);
  write(home.launcher_dir() / "resources" / "bin" / platform::program_file_name("selfrenew"), "s");
  EXPECT_EQ(find_updater_program(config),
            home.launcher_dir() / "resources" / "bin" / platform::program_file_name("selfrenew"));
  EXPECT_EQ(launcher_install_dir(config), home.launcher_dir());
}

TEST_F(ProgramSearchTest, WorkingFolderCopyWinsOnlyInDevelopmentBuilds) {
  const fs::path working = home.root() / "work";
  write(working / "bin" / kPurgewell, "working tree");
  write(home.launcher_dir() / kPurgewell, "installed");
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process, so it is put back right after the search and
  // before the result is checked.
  fs::current_path(working);
  const std::optional<fs::path> found = find_uninstaller_program(home.config());
  fs::current_path(before);
  // A working-tree hit comes back as the relative row itself, not as an absolute path.
  const fs::path expected =
      LK_DEVELOPMENT_BUILD ? fs::path("bin") / kPurgewell : home.launcher_dir() / kPurgewell;
  EXPECT_EQ(found, expected);
}

TEST_F(ProgramSearchTest, LauncherUninstallerOnlyBesideTheLauncher) {
  const AppConfig config = home.config();
  // bin/ is a valid place for the other programs but not for the launcher's own uninstaller, which
  // counts only directly in the launcher folder.
  write(home.launcher_dir() / "bin" / kUninstall, "x");
  EXPECT_EQ(find_launcher_uninstaller(config), std::nullopt);
  write(home.launcher_dir() / kUninstall, "x");
  EXPECT_EQ(find_launcher_uninstaller(config), home.launcher_dir() / kUninstall);
}

TEST_F(ProgramSearchTest, DeployCreatesTheFolderAndReplacesWithoutFollowingLinks) {
  const AppConfig config = home.config();
  const fs::path game = home.root() / "Games" / "Emberwake";
  // Neither the program nor the game folder exists yet; the missing program is what gets reported,
  // under its file name on this system.
  Result<void> missing = deploy_uninstaller(config, game.string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), kPurgewell + " not found");

  home.place_uninstaller_stand_in();
  ASSERT_TRUE(deploy_uninstaller(config, game.string()));
  const std::string program = platform::read_file(home.launcher_dir() / kPurgewell).value();
  EXPECT_EQ(platform::read_file(game / kUninstall).value_or(""), program);

  // A link at the target's place is replaced; the file it points at stays.
  const fs::path sentinel = home.root() / "sentinel";
  write(sentinel, "keep");
  // The copy from the first deployment has to go first, since a link cannot be created over an
  // existing file.
  fs::remove(game / kUninstall);
  std::error_code link_error;
  fs::create_symlink(sentinel, game / kUninstall, link_error);
  if (link_error) GTEST_SKIP() << "no symbolic links here: " << link_error.message();
  ASSERT_TRUE(deploy_uninstaller(config, game.string()));
  // Writing through the link would leave it in place and overwrite the sentinel, so the link, the
  // new file and the sentinel are checked separately.
  EXPECT_FALSE(platform::is_symbolic_link(game / kUninstall));
  EXPECT_EQ(platform::read_file(game / kUninstall).value_or(""), program);
  EXPECT_EQ(platform::read_file(sentinel).value_or(""), "keep");
  // Exactly one entry means that replacing the file left no temporary copy beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(game), fs::directory_iterator()), 1);
}

TEST_F(ProgramSearchTest, CopyFailureNamesBothPaths) {
  home.place_uninstaller_stand_in();
  const fs::path game = home.root() / "Game";
  fs::create_directories(game / kUninstall / "inner");  // a non-empty folder cannot be replaced
  Result<void> deployed = deploy_uninstaller(home.config(), game.string());
  ASSERT_FALSE(deployed);
  EXPECT_EQ(deployed.error().message(), "failed to copy uninstaller from " +
                                            (home.launcher_dir() / kPurgewell).string() + " to " +
                                            (game / kUninstall).string());
  // The message names the two paths only; the reason for the failure is carried by the cause.
  EXPECT_NE(deployed.error().cause(), nullptr);
}

}  // namespace
}  // namespace lk
