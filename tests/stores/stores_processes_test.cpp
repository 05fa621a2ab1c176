// Several processes changing one store file at the same moment: every call
// succeeds, an unusable file is set aside exactly once, and no change of one
// process is lost to another's.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "records/game.h"
#include "records/launcher_settings.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Indexes run from 1 to 12, which makes this both the highest limit a settings writer stores and a
// factor of the expected record count.
constexpr int kWriters = 12;

class StoresProcessesTest : public testing::Test {
 protected:
  void SetUp() override {
    config.data_dir = home.path() / "LKLauncher";
    fs::create_directories(config.data_dir);
  }

  // Starts the writers, lets them go at once and waits for all of them.
  void run_writers(const std::string& kind, int calls) {
    // The go file lies beside the data folder, not in it, so it never mixes with the store files.
    const fs::path go_file = home.path() / "go";
    std::vector<platform::ChildProcess> writers;
    for (int index = 1; index <= kWriters; ++index) {
      platform::ProcessOptions options;
      options.program = LK_STORE_WRITER;
      options.arguments = {config.data_dir.string(), go_file.string(), kind, std::to_string(index),
                           std::to_string(calls)};
      // Points the children's home, data and temporary folders into the test's own directory, away
      // from those of the user running the tests.
      options.environment = {{"HOME", home.path().string()},
                             {"XDG_DATA_HOME", home.path().string()},
                             {"TMPDIR", home.path().string()}};
      Result<platform::ChildProcess> started = platform::ChildProcess::start(options);
      // ASSERT needs a function returning void, and a failure here ends only this helper, not the
      // calling test.
      ASSERT_TRUE(started) << started.error().chain();
      writers.push_back(std::move(*started));
    }
    // Created only after all starts succeeded. A writer looks for it 30000 times with 1 ms sleeps,
    // so the starts must finish within that time.
    std::ofstream(go_file).close();
    for (platform::ChildProcess& writer : writers) {
      Result<platform::ProcessOutcome> outcome = writer.wait({.timeout = std::chrono::seconds(90)});
      ASSERT_TRUE(outcome) << outcome.error().chain();
      EXPECT_EQ(outcome->exit_code, 0) << outcome->standard_error;
    }
  }

  std::vector<fs::path> set_aside_files(const std::string& name) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(config.data_dir)) {
      // The suffix is part of the match, so the store itself and a lock file such as
      // "launcher-config.json.lock" are not counted.
      if (entry.path().filename().string().starts_with(name + ".unreadable-")) found.push_back(entry.path());
    }
    return found;
  }

  test::TempDir home;
  AppConfig config;
};

TEST_F(StoresProcessesTest, WritersOfUnusableSettingsSetTheFileAsideOnceAndAllSucceed) {
  const std::string bad = "not settings";
  std::ofstream(launcher_config_path(config), std::ios::binary) << bad;
  run_writers("settings", 5);
  const std::vector<fs::path> kept = set_aside_files("launcher-config.json");
  ASSERT_EQ(kept.size(), 1u) << "only the user's file is set aside, never a writer's";
  EXPECT_EQ(platform::read_file(kept[0]).value_or(""), bad);
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  ASSERT_TRUE(settings) << settings.error().chain();
  // Which writer comes last is open, so any limit from 1 to 12 is right; 0 is the default and
  // would mean that no writer's value arrived.
  EXPECT_GE(settings->download_limit_mbps, 1u);
  EXPECT_LE(settings->download_limit_mbps, static_cast<std::uint32_t>(kWriters));
}

TEST_F(StoresProcessesTest, SavesFromManyProcessesLoseNoRecord) {
  std::ofstream(installed_games_path(config), std::ios::binary) << "not json";
  constexpr int kCalls = 4;
  run_writers("games", kCalls);
  EXPECT_EQ(set_aside_files("installed-games.json").size(), 1u);
  Result<std::string> text = platform::read_file(installed_games_path(config));
  ASSERT_TRUE(text);
  Result<records::InstalledGames> games = records::deserialize_installed_games(*text);
  ASSERT_TRUE(games) << games.error().chain();
  // 12 writers with 4 calls each give 48 records. The unusable start file adds none, and together
  // with the lookups below the exact count rules out both lost and extra records.
  EXPECT_EQ(games->size(), static_cast<std::size_t>(kWriters * kCalls));
  for (int index = 1; index <= kWriters; ++index) {
    for (int call = 0; call < kCalls; ++call) {
      const std::string id = "game" + std::to_string(index) + "-" + std::to_string(call);
      EXPECT_TRUE(games->contains(id)) << id;
    }
  }
}

}  // namespace
}  // namespace lk
