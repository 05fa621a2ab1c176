#include "process/game_process.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/system_tools.h"
#include "stores/installed_games_store.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

TEST(TasklistArgumentsTest, FilterByImageAndByProcessId) {
  EXPECT_EQ(tasklist_image_arguments("Emberwake.exe"),
            (std::vector<std::string>{"/FI", "IMAGENAME eq Emberwake.exe", "/FO", "CSV", "/NH"}));
  EXPECT_EQ(tasklist_pid_arguments(4242),
            (std::vector<std::string>{"/FI", "PID eq 4242", "/FO", "CSV", "/NH"}));
}

struct OutputCase {
  std::string output;
  bool lists_image;  // "Emberwake.exe"
  bool lists_pid;    // 4242
};

TEST(TasklistOutputTest, ReadsTheCsvLines) {
  const OutputCase cases[] = {
      {"\"Emberwake.exe\",\"4242\",\"Console\",\"1\",\"12,345 K\"\r\n", true, true},
      {"\"EMBERWAKE.EXE\",\"77\",\"Console\",\"1\",\"1 K\"\r\n", true, false},
      {"\"other.exe\",\" 4242 \",\"Console\",\"1\",\"1 K\"", false, true},
      {"INFO: No tasks are running which match the specified criteria.\r\n", false, false},
      {"\"Emberwake.exe\",\"42420\",\"Console\"\r\n", true, false},
      {"4242\r\n", false, false},  // no second field
  };
  for (const OutputCase& c : cases) {
    EXPECT_EQ(tasklist_output_lists_image(c.output, "Emberwake.exe"), c.lists_image) << c.output;
    EXPECT_EQ(tasklist_output_lists_pid(c.output, 4242), c.lists_pid) << c.output;
  }
}

class GameProcessTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::set_environment("XDG_DATA_HOME", dir.path().string())); }
  void TearDown() override { platform::set_system_tool_startable_for_testing("tasklist", true); }

  // Starts a real process whose image has the given file name.
  platform::ChildProcess start_program_named(const std::string& name) {
    const fs::path program = dir.path() / name;
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
    Result<platform::ChildProcess> child =
        platform::ChildProcess::start({.program = program, .arguments = {"600"}});
    EXPECT_TRUE(child) << child.error().chain();
    return std::move(*child);
  }

  test::TempDir dir;
};

TEST_F(GameProcessTest, ProbesFindARealProcessByImageAndById) {
  const std::string image = "EmberwakeH2-" + dir.path().filename().string() + ".exe";
  platform::ChildProcess game = start_program_named(image);
  EXPECT_TRUE(is_image_running(image));
  EXPECT_TRUE(is_pid_running(game.id()));
  EXPECT_FALSE(is_pid_running(0));
  EXPECT_FALSE(is_image_running("NoSuchGame.exe"));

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
  records::InstalledGameInfo record{"emberwake", dir.path().string(), "1.0.0", (dir.path() / image).string()};
  ASSERT_TRUE(save_installed_game(config, record));
  EXPECT_TRUE(is_game_running(config));
  ASSERT_TRUE(game.kill());
}

}  // namespace
}  // namespace lk
