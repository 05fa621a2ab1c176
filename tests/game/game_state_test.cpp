/*
 * Checks how the launcher decides whether the game is missing, outdated or ready to play. One
 * table tests the version comparison alone; the others build a temporary home with an installation
 * record, a default path or settings, then ask for the state against remote version 1.0.0. A
 * record settles the state by its folder and version, while a default path counts only when the
 * folder holds something of the game.
 */
#include "game/game_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "records/progress.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "support/game_test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// An update is required when the installed version is older, and also when either text is no
// proper version. Installed "0.0.0" needs one against any remote in the table, even an equal
// "0.0.0" or the lower "0.0.0-rc.1".
TEST(GameUpdateRequiredTest, VersionRule) {
  struct Case {
    std::string installed;
    std::string remote;
    bool required;
  };
  // Number parts compare as numbers, so 1.9.0 is older than 1.10.0 and alpha.2 older than
  // alpha.10. A pre-release is older than its release, and a numeric pre-release part older than a
  // word. Text after '+' counts as well: "+a" to "+b" is an update, "+b" to "+a" is not. A missing
  // part, a leading "v", zero or space makes the installed text improper, which requires an
  // update.
  const std::vector<Case> cases = {
      {"0.0.0", "0.0.0", true},
      {"1.2", "1.2.0", true},
      {"1.0.1", "1.0.0", false},
      {"1.0.0-beta", "1.0.0", true},
      {"1.0.0", "1.0.0-beta", false},
      {"1.0.0", "1.0.0", false},
      {"1.9.0", "1.10.0", true},
      {"1.0.0-alpha", "1.0.0-alpha.1", true},
      {"1.0.0-alpha.2", "1.0.0-alpha.10", true},
      {"1.0.0-2", "1.0.0-alpha", true},
      {"v1.0.0", "1.0.0", true},
      {"01.0.0", "1.0.0", true},
      {" 1.0.0", "1.0.0", true},
      {"1.0.0", "latest", true},
      {"2.0.0", "1.9.9", false},
      {"1.0.0+b", "1.0.0+a", false},
      {"1.0.0+a", "1.0.0+b", true},
      {"0.0.0", "0.0.0-rc.1", true},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(game_update_required(row.installed, row.remote), row.required)
        << row.installed << " vs " << row.remote;
  }
}

// One row of the state table. The record, the default path and the folder on disk are set
// independently, so a row can name a folder that does not exist.
struct StateCase {
  std::string name;
  std::optional<std::string> record_folder;  // relative to the home; none: no record
  std::string record_version;
  std::optional<std::string> default_path;   // relative to the home
  std::optional<std::string> settings_text;  // written as launcher-config.json when set
  // The folder made is "Game" under the home, whatever the record or default path says.
  bool create_folder;
  records::GameState expected;
  // Last and with a default, so rows that need no file can leave it out. It needs create_folder,
  // since opening a file does not create its folder.
  std::string file_in_folder{};  // written into the created folder when set
};

TEST(EvaluateGameStateTest, FromRecordOrDefaultPath) {
  const std::vector<StateCase> cases = {
      {"nothing at all", std::nullopt, "", std::nullopt, std::nullopt, false,
       records::GameState::not_installed},
      {"record, current version", "Game", "1.0.0", std::nullopt, std::nullopt, true,
       records::GameState::ready_to_play},
      {"record, older version", "Game", "0.9.0", std::nullopt, std::nullopt, true,
       records::GameState::update_required},
      {"record, empty version", "Game", "", std::nullopt, std::nullopt, true,
       records::GameState::update_required},
      {"record, folder deleted", "Game", "1.0.0", std::nullopt, std::nullopt, false,
       records::GameState::not_installed},
      {"default path, empty folder", std::nullopt, "", "Game", std::nullopt, true,
       records::GameState::not_installed},
      {"default path, the user's own folder", std::nullopt, "", "Game", std::nullopt, true,
       records::GameState::not_installed, "notes.txt"},
      {"default path holding the game", std::nullopt, "", "Game", std::nullopt, true,
       records::GameState::update_required, "Emberwake.exe"},
      {"default path holding the game's data", std::nullopt, "", "Game", std::nullopt, true,
       records::GameState::update_required, "Emberwake_Data"},
      {"default path holding another program of the family", std::nullopt, "", "Game", std::nullopt, true,
       records::GameState::not_installed, "EmbercoreTactics.exe"},
      {"record, folder without the game", "Game", "1.0.0", std::nullopt, std::nullopt, true,
       records::GameState::ready_to_play},
      {"default path missing", std::nullopt, "", "Game", std::nullopt, false,
       records::GameState::not_installed},
      {"malformed settings", std::nullopt, "", std::nullopt, "{not json", true,
       records::GameState::not_installed},
  };
  records::GameInfo remote;
  remote.version = "1.0.0";
  for (const StateCase& row : cases) {
    // A new home for each row keeps one row's record and settings from deciding the next one's
    // state.
    test::GameTestHome home;
    const AppConfig config = home.config();
    const auto folder = [&](const std::string& name) { return (home.root() / name).string(); };
    if (row.create_folder) fs::create_directories(home.root() / "Game");
    if (!row.file_in_folder.empty()) std::ofstream(home.root() / "Game" / row.file_in_folder) << "x";
    if (row.record_folder) {
      ASSERT_TRUE(
          save_installed_game(config, {"emberwake", folder(*row.record_folder), row.record_version, ""}));
    }
    if (row.default_path) {
      records::LauncherConfig settings = default_launcher_config();
      settings.default_install_path = folder(*row.default_path);
      ASSERT_TRUE(write_launcher_config(config, settings));
    }
    // Written after the default path's settings and to the same file, so a row setting both would
    // keep only this text.
    if (row.settings_text) {
      ASSERT_TRUE(platform::write_file_atomically(launcher_config_path(config), *row.settings_text));
    }
    Result<records::GameState> state = evaluate_game_state(home.service(), remote);
    // Even the row with malformed settings must yield a state: unreadable settings count as no
    // default path, not as a failure.
    ASSERT_TRUE(state) << row.name << ": " << state.error().chain();
    EXPECT_EQ(*state, row.expected) << row.name;
  }
}

// Verify and update refuse a relative record: it is no installation.
TEST(EvaluateGameStateTest, ARelativeRecordIsNoInstallation) {
  for (const char* folder : {".", "..", "Games/Emberwake"}) {
    test::GameTestHome home;
    // The working folder is arranged so that all three relative paths lead to folders that exist.
    // A plain check for existence would accept them, and version 0.9.0 would then give
    // update_required instead of not_installed.
    const fs::path working = home.root() / "working";
    fs::create_directories(working / "Games" / "Emberwake");
    ASSERT_TRUE(save_installed_game(home.config(), {"emberwake", folder, "0.9.0", ""}));
    records::GameInfo remote;
    remote.version = "1.0.0";
    const fs::path before = fs::current_path();
    fs::current_path(working);
    Result<records::GameState> state = evaluate_game_state(home.service(), remote);
    // The working directory belongs to the whole process, so it is put back before the assertion,
    // which may leave the test early.
    fs::current_path(before);
    ASSERT_TRUE(state) << state.error().chain();
    EXPECT_EQ(*state, records::GameState::not_installed) << folder;
  }
}

}  // namespace
}  // namespace lk
