#include "process/game_process.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/system_tools.h"
#include "stores/installed_games_store.h"
#include "support/temp_dir.h"
#include "support/test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

class GameProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    test::use_as_home(dir.path());
    test::clear_game_registry();
  }
  // The switch reaches beyond one test object, so it is put back here, which also happens when an
  // assertion ends the test early.
  void TearDown() override { platform::set_system_tool_startable_for_testing("tasklist", true); }

  // Starts a real process whose image has the given file name: a copy of
  // the game's stand-in that runs for ten minutes.
  platform::ChildProcess start_program_named(const std::string& name) {
    // Windows lists a process under its file's name, so copying the program is enough to choose
    // the image name.
    const fs::path program = dir.path() / name;
    fs::copy_file(LK_TEST_GAME, program);
    Result<platform::ChildProcess> child = platform::ChildProcess::start(
        {.program = program, .environment = {{"LK_TEST_GAME_RUN_MS", "600000"}}});
    EXPECT_TRUE(child) << child.error().chain();
    return std::move(*child);
  }

  test::TempDir dir;
};

TEST_F(GameProcessTest, ProbesFindARealProcessByImageAndById) {
  // The temporary folder's name makes the image unique, so a game from a parallel test cannot
  // answer for this one.
  const std::string image = "EmberwakeH2-" + dir.path().filename().string() + ".exe";
  platform::ChildProcess game = start_program_named(image);
  EXPECT_TRUE(is_image_running(image));
  EXPECT_TRUE(is_pid_running(game.id()));
  EXPECT_FALSE(is_pid_running(0));
  EXPECT_FALSE(is_image_running("NoSuchGame.exe"));

  // The process is still alive at this point, so the false answer can come from nothing but the
  // tool that does not start.
  platform::set_system_tool_startable_for_testing("tasklist", false);
  EXPECT_FALSE(is_pid_running(game.id())) << "a tasklist that cannot start counts as not running";
  ASSERT_TRUE(game.kill());
}

TEST_F(GameProcessTest, GameIsLookedForByTheRecordedExecutableName) {
  AppConfig config;
  config.mode = "live";
  config.data_dir = dir.path() / "data";
  fs::create_directories(config.data_dir);
  // A name of this test's own: other tests run games beside it.
  const std::string image = "EmberwakeH2-" + dir.path().filename().string() + ".exe";
  platform::ChildProcess game = start_program_named(image);
  // The record's last field holds the full path, while the process list shows bare file names; the
  // lookup has to reduce one to the other.
  records::InstalledGameInfo record{"emberwake", dir.path().string(), "1.0.0", (dir.path() / image).string()};
  ASSERT_TRUE(save_installed_game(config, record));
  EXPECT_TRUE(is_game_running(config));
  ASSERT_TRUE(game.kill());
}

}  // namespace
}  // namespace lk
