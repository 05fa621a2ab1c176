/*
 * Checks the shared application state: the single game operation, the pending sign-in, and what
 * happens while the state is created. AppStateTest gives each test a state in its own temporary
 * folder. An operation lasts as long as its OperationHold, so scopes in these tests decide when
 * one ends, and JSON snapshots show what an observer would see. The CreateAppStateTest cases
 * prepare files and environment values first, because create_app_state reads them as it starts.
 */
#include "state/app_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "debug_log/debug_log.h"
#include "json/writer.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "records/json_form.h"
#include "state/create_app_state.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

using Environment = std::map<std::string, std::string, std::less<>>;

ConfigSources test_sources(const fs::path& roaming, Environment environment = {}) {
  ConfigSources sources;
  // The lambda holds its own copy of the map, so the sources stay usable after this function
  // returns. A name that is not in the map counts as unset.
  sources.environment = [environment](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  // The data folder is built below this one: with APP_MODE set to dev it is LKLauncher/dev inside
  // the temporary folder.
  sources.roaming_app_data = roaming;
  sources.servers = {"https://cdn.example", "https://www.example", "https://portal.example"};
  return sources;
}

// operation_type is "install" for every caller. Where a test begins another type with it, that
// type goes in as a separate argument and the snapshot's type is not checked.
records::OperationProgress progress_in(records::OperationPhase phase, double percentage) {
  records::OperationProgress progress;
  progress.phase = phase;
  progress.percentage = percentage;
  progress.operation_type = "install";
  return progress;
}

class AppStateTest : public testing::Test {
 protected:
  void SetUp() override {
    // The registry emulation (the uninstall-entry fallback) stays inside the test.
    ASSERT_TRUE(platform::set_environment("XDG_DATA_HOME", dir.path().string()));
    Result<std::unique_ptr<AppState>> created = create_app_state(test_sources(dir.path()));
    ASSERT_TRUE(created) << created.error().chain();
    state = std::move(*created);
    // The game's image name is this test's own, so that games started by
    // tests running beside it are not seen.
    game_image = "Emberwake-" + dir.path().filename().string() + ".exe";
    // The record names an executable that does not exist yet; the running-game test later puts a
    // real program at this path.
    ASSERT_TRUE(save_installed_game(state->process_config, {"emberwake", dir.path().string(), "1.0.0",
                                                            (dir.path() / game_image).string()}));
  }

  std::string snapshot_json() const { return records::to_json(operation_state_snapshot(*state)); }

  // Members are destroyed in reverse order, so state goes first, while its folder object still
  // exists.
  test::TempDir dir;
  std::unique_ptr<AppState> state;
  std::string game_image;
};

// Comparing the whole text, with its nulls and zeros, catches any field that an ended operation
// leaves behind.
constexpr std::string_view kIdleJson =
    R"({"phase":"idle","progress":{"phase":"idle","percentage":0.0,"currentFile":null,"completedFiles":0,)"
    R"("totalFiles":0,"downloadedBytes":0,"totalBytes":0,"speedBps":0.0,"etaSeconds":0,"operationType":null},)"
    R"("operationType":null})";

TEST_F(AppStateTest, StartsIdleWithoutAPendingSignIn) {
  EXPECT_EQ(snapshot_json(), kIdleJson);
  EXPECT_FALSE(pending_web_auth_exists(*state));
  EXPECT_EQ(take_pending_web_auth(*state), std::nullopt);
  EXPECT_FALSE(state->game.cancel_flag->load());
  EXPECT_TRUE(ensure_game_idle(*state));
}

TEST_F(AppStateTest, OneGameOperationAtATime) {
  // The hold stays in scope to the end of the test, so the install counts as running for every
  // check below.
  Result<OperationHold> install =
      begin_game_operation(*state, progress_in(records::OperationPhase::downloading, 0), "install");
  ASSERT_TRUE(install);
  // Taken before the refused attempt, to prove afterwards that it left phase, percentage and type
  // alone.
  const std::string held = snapshot_json();
  EXPECT_NE(held.find(R"("phase":"downloading")"), std::string::npos);
  EXPECT_NE(held.find(R"("operationType":"install"})"), std::string::npos);

  state->game.cancel_flag->store(false);
  Result<OperationHold> verify =
      begin_game_operation(*state, progress_in(records::OperationPhase::checking, 5), "verify");
  ASSERT_FALSE(verify);
  EXPECT_EQ(verify.error().message(), "game operation in progress");
  EXPECT_EQ(snapshot_json(), held) << "the refused operation changed nothing";
  EXPECT_FALSE(state->game.cancel_flag->load());

  Result<void> idle = ensure_game_idle(*state);
  ASSERT_FALSE(idle);
  EXPECT_EQ(idle.error().message(), "game operation in progress");
}

TEST_F(AppStateTest, AnOperationThatShowsNoPhaseAnswersTheIdleValue) {
  for (const char* type : {"verify", "update", "uninstall"}) {
    SCOPED_TRACE(type);
    // The hold ends with each pass of the loop; if it lived longer, the next type would be
    // refused.
    Result<OperationHold> hold = begin_game_operation(*state, records::OperationProgress{}, type);
    ASSERT_TRUE(hold);
    // A default progress has the idle phase, so the snapshot hides the type as well, even though
    // the operation is held.
    EXPECT_EQ(snapshot_json(), kIdleJson);
  }
}

TEST_F(AppStateTest, AnOperationThatShowsNoPhaseStillBlocks) {
  // Verify and update hold the operation without storing a phase.
  Result<OperationHold> update = begin_game_operation(*state, records::OperationProgress{}, "update");
  ASSERT_TRUE(update);
  // The hold decides whether the game is busy, not the phase: the snapshot reads idle here, yet
  // both calls are refused.
  EXPECT_EQ(ensure_game_idle(*state).error().message(), "game operation in progress");
  EXPECT_EQ(begin_game_operation(*state, records::OperationProgress{}, "verify").error().message(),
            "game operation in progress");
}

TEST_F(AppStateTest, CancelKeepsCancellingUntilTheHolderEnds) {
  {
    Result<OperationHold> install =
        begin_game_operation(*state, progress_in(records::OperationPhase::downloading, 10), "install");
    ASSERT_TRUE(install);
    // A reset cannot end work that someone still holds. It shows cancelling instead, and new
    // operations stay refused until the hold is gone.
    reset_operation_state(*state);
    EXPECT_EQ(operation_state_snapshot(*state).phase, records::OperationPhase::cancelling);
    EXPECT_FALSE(begin_game_operation(*state, progress_in(records::OperationPhase::checking, 0), "update"));
  }
  // The end of the scope destroyed the hold, and that brings the state back to idle without a
  // second reset.
  EXPECT_EQ(snapshot_json(), kIdleJson);
  EXPECT_TRUE(begin_game_operation(*state, progress_in(records::OperationPhase::checking, 0), "update"));
}

TEST_F(AppStateTest, ResetWithoutAnOperationIsIdle) {
  // With no holder there is nobody to wait for, so the reset must not leave the state in
  // cancelling.
  reset_operation_state(*state);
  EXPECT_EQ(snapshot_json(), kIdleJson);
}

TEST_F(AppStateTest, PendingSignInKeepsTheLatestAndIsTakenOnce) {
  store_pending_web_auth(*state, {"first", false, records::AuthProvider::larkmoor});
  // There is room for one request: the second replaces the first, whether or not the first was
  // taken.
  store_pending_web_auth(*state, {"second", true, records::AuthProvider::quenby});
  EXPECT_TRUE(pending_web_auth_exists(*state));
  std::optional<records::WebTokenLoginRequest> taken = take_pending_web_auth(*state);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->code, "second");
  // Taking a request also clears it, so the same code cannot be used for two sign-ins.
  EXPECT_EQ(take_pending_web_auth(*state), std::nullopt);
  EXPECT_FALSE(pending_web_auth_exists(*state));
}

// The probe reads tasklist's list of processes, which wine only stubs.
#ifndef _WIN32
TEST_F(AppStateTest, RunningGameBlocksTheLauncherUpdate) {
  // A real process whose image name is the game's.
  const fs::path game = dir.path() / game_image;
  // A copy of sleep under the game's file name makes a harmless process that looks like the
  // running game for up to 600 seconds.
  fs::copy_file("/bin/sleep", game);
  fs::permissions(game, fs::perms::owner_all);
  Result<platform::ChildProcess> running =
      platform::ChildProcess::start({.program = game, .arguments = {"600"}});
  ASSERT_TRUE(running) << running.error().chain();
  Result<void> idle = ensure_game_idle(*state);
  ASSERT_FALSE(idle);
  EXPECT_EQ(idle.error().message(), "game is running");

  // A running game does not stop an operation from beginning; only ensure_game_idle looks at the
  // process.
  Result<OperationHold> install =
      begin_game_operation(*state, progress_in(records::OperationPhase::downloading, 0), "install");
  ASSERT_TRUE(install);
  // Both reasons now hold, and the operation's message wins over "game is running".
  EXPECT_EQ(ensure_game_idle(*state).error().message(), "game operation in progress");
  // Without this the process would outlive the test by minutes.
  ASSERT_TRUE(running->kill());
}
#endif

TEST(CreateAppStateTest, WritesTheStartEventWhenTheLogIsOn) {
  test::TempDir dir;
  ASSERT_TRUE(platform::set_environment("XDG_DATA_HOME", dir.path().string()));
  const fs::path data = dir.path() / "LKLauncher" / "dev";
  fs::create_directories(data);
  // An empty marker file is enough to turn the log on, and it must exist before the state is
  // created.
  std::ofstream(data / ".debug-enabled").close();
  Result<std::unique_ptr<AppState>> state =
      create_app_state(test_sources(dir.path(), {{"APP_MODE", "dev"}, {"AUTH_MODE", "native"}}));
  ASSERT_TRUE(state);
  // A log that cannot be read becomes empty text, so the search below fails with a message.
  const std::string log = platform::read_file(data / "logs" / "launcher-debug.log").value_or("");
  // The match starts at the closing bracket, so what the line holds before it is not compared.
  EXPECT_NE(log.find("] [app.start] mode=dev, auth_mode=native, version=2.0.14, data_dir=" + data.string() +
                     ", log_path=" + (data / "logs" / "launcher-debug.log").string() + "\n"),
            std::string::npos)
      << log;
  EXPECT_EQ((*state)->launcher_update.config.mode, "dev");
  EXPECT_EQ((*state)->auth.config.data_dir, data);
}

TEST(CreateAppStateTest, TakesOverTheOlderLaunchersInstallationAndFollowsItAtEachStart) {
  test::TempDir dir;
  ASSERT_TRUE(platform::set_environment("XDG_DATA_HOME", dir.path().string()));
  const fs::path data = dir.path() / "LKLauncher" / "dev";
  const fs::path game = dir.path() / "OldGames" / "Emberwake";
  fs::create_directories(game / "Emberwake_Data");
  std::ofstream(game / "Emberwake.exe") << "game";
  std::ofstream(game / "Emberwake_Data" / "level0") << "data";
  fs::create_directories(data);
  std::string install_path;
  // Quoting escapes the path for JSON, which matters for the backslashes in Windows paths.
  json::append_quoted(install_path, game.string());
  std::ofstream(data / "config.json")
      << R"({"vantor_auto_login":true,"installPath":)" + install_path + R"(,"gameVersion":"1.7.2"})";
  // The same sources serve both starts, so the second one finds the files the first one left.
  const ConfigSources sources = test_sources(dir.path(), {{"APP_MODE", "dev"}});

  Result<std::unique_ptr<AppState>> first = create_app_state(sources);
  ASSERT_TRUE(first) << first.error().chain();
  // This refers into the first state, so first has to stay alive until the last read below.
  const AppConfig& config = (*first)->config;
  // The marker file records that the takeover has been done.
  EXPECT_EQ(platform::read_file(data / ".legacy-migration-v1").value_or(""), "v1");
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  ASSERT_TRUE(settings);
  // The older key vantor_auto_login arrives as auto_login in the new settings.
  EXPECT_TRUE(settings->auto_login);
  Result<std::optional<records::InstalledGameInfo>> adopted = read_installed_game(config, "emberwake");
  ASSERT_TRUE(adopted && *adopted);
  EXPECT_EQ((*adopted)->install_path, game.string());
  EXPECT_EQ((*adopted)->installed_version, "1.7.2");

  // A record that names a folder inside the game is put right at the next start.
  ASSERT_TRUE(save_installed_game(config, {"emberwake", (game / "Emberwake_Data").string(), "1.7.2", ""}));
  Result<std::unique_ptr<AppState>> second = create_app_state(sources);
  ASSERT_TRUE(second) << second.error().chain();
  Result<std::optional<records::InstalledGameInfo>> followed = read_installed_game(config, "emberwake");
  ASSERT_TRUE(followed && *followed);
  // The saved record pointed at Emberwake_Data and had no executable. The second start moves it up
  // to the folder that holds Emberwake.exe and fills in the executable's path.
  EXPECT_EQ((*followed)->install_path, game.string());
  EXPECT_EQ((*followed)->executable_path, (game / "Emberwake.exe").string());
}

TEST(CreateAppStateTest, UnsafeModeStopsTheStart) {
  test::TempDir dir;
  Result<std::unique_ptr<AppState>> state =
      create_app_state(test_sources(dir.path(), {{"APP_MODE", "../x"}}));
  ASSERT_FALSE(state);
  // Joined to the data path, "../x" would step out of LKLauncher and name this folder, so its
  // absence shows that the start stopped before creating it.
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

}  // namespace
}  // namespace lk
