/*
 * Runs update_game_task on a real application state against a local server and checks its result,
 * the events it sends and the operation phase it leaves. SetUp creates the state in a temporary
 * home and serves version 2.0.0 with an empty file list; a test adds an installation record of
 * 1.0.0 when the game should count as installed. Callbacks made while the task sends events let
 * tests look at or cancel the operation midway.
 */
#include "patch/update/game_update_task.h"

#include <gtest/gtest.h>

#include "commands/settings_commands.h"
#include "platform/environment.h"
#include "state/create_app_state.h"
#include "stores/installed_games_store.h"
#include "support/http_server.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGameInfo =
    R"({"gameTitle":"Emberwake","version":"2.0.0","executableName":"Emberwake.exe",)"
    R"("zipFileName":"Emberwake.zip","uncompressedSizeMB":1})";

class GameUpdateTaskTest : public testing::Test {
 protected:
  void SetUp() override {
    test::use_as_home(dir.path());
    test::clear_game_registry();
    ConfigSources sources;
    // Answers each lookup with nothing, so variables set on the machine cannot change the
    // configuration under test.
    sources.environment = [](std::string_view) { return std::optional<std::string>(); };
    sources.roaming_app_data = dir.path();
    // The first address is the local server, where the game information and file list are served;
    // the others are only placeholders.
    sources.servers = {server.origin(), "https://www.example", "https://portal.example"};
    Result<std::unique_ptr<AppState>> created = create_app_state(sources);
    ASSERT_TRUE(created) << created.error().chain();
    state = std::move(*created);
    server.serve("/ewake/game/emberwake/live/gameinfo.json", {.body = std::string(kGameInfo)});
    // With no files listed there is nothing to fetch, so an installed game can reach readyToPlay
    // at once.
    server.serve("/ewake/game/emberwake/live/2.0.0/filelist.json", {.body = R"({"files":[]})"});
  }

  void record_installation() {
    fs::create_directories(dir.path() / "game");
    const records::InstalledGameInfo record{"emberwake", (dir.path() / "game").string(), "1.0.0", ""};
    ASSERT_TRUE(save_installed_game(state->config, record));
  }

  Result<records::GameState> run_task() {
    OperationEvents events(
        [this](std::string_view event, const std::string& payload) {
          // The payload is JSON, so a string keeps its quotes in the recorded line:
          // operation-complete "readyToPlay". The line is stored before on_event runs, so a
          // callback already finds it in the list.
          sent.push_back(std::string(event) + " " + payload);
          if (on_event) on_event();
        },
        clock);
    return update_game_task(*state, events, clock);
  }

  test::TempDir dir;
  test::HttpServer server;
  // Declared after dir and server, so it is destroyed before them and does not outlive the folder
  // and server it was set up with.
  std::unique_ptr<AppState> state;
  test::ManualClock clock;
  std::vector<std::string> sent;
  std::function<void()> on_event;
};

TEST_F(GameUpdateTaskTest, HoldsTheGameOperationForTheWholeTaskAndLeavesTheStateIdle) {
  record_installation();
  std::vector<std::string> refusals;
  on_event = [&] {
    // Tries to start a second operation at each event, while the task is still running. Should one
    // be granted, its hold ends with the callback.
    Result<OperationHold> second = begin_game_operation(*state, records::OperationProgress{}, "install");
    refusals.push_back(second ? "taken" : second.error().message());
  };
  Result<records::GameState> result = run_task();
  ASSERT_TRUE(result) << result.error().chain();
  EXPECT_EQ(*result, records::GameState::ready_to_play);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent.back(), "operation-complete \"readyToPlay\"");
  EXPECT_EQ(refusals.front(), "game operation in progress");
  EXPECT_EQ(operation_state_snapshot(*state).phase, records::OperationPhase::idle);
  EXPECT_TRUE(begin_game_operation(*state, records::OperationProgress{}, "install")) << "released at the end";
}

TEST_F(GameUpdateTaskTest, RefusedWhileAnotherOperationRunsWithoutEventOrCancel) {
  record_installation();
  // The named hold lives to the end of the test, which keeps the other operation running while the
  // task is tried.
  Result<OperationHold> install = begin_game_operation(*state, records::OperationProgress{}, "install");
  ASSERT_TRUE(install);
  // Stands for a cancel request meant for the running install. A refused task must not clear it,
  // or that request would be lost.
  state->game.cancel_flag->store(true);
  Result<records::GameState> result = run_task();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "game operation in progress");
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(state->game.cancel_flag->load()) << "the running operation's cancel request stays";
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(GameUpdateTaskTest, CancelKeepsCancellingUntilTheTaskHasStopped) {
  record_installation();
  // One listed file gives the task work still to do after the first event, where the cancel is
  // requested.
  server.serve("/ewake/game/emberwake/live/2.0.0/filelist.json",
               {.body = R"({"files":[{"path":"a","sha256":"00","size":1}]})"});
  std::vector<records::OperationPhase> phases;
  on_event = [&] {
    // Cancels at the first event only, then reads the phase, so the first entry shows the state
    // right after the request. It must be cancelling, not yet idle.
    if (phases.empty()) cancel_game_operation(*state);
    phases.push_back(operation_state_snapshot(*state).phase);
  };
  Result<records::GameState> result = run_task();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "operation cancelled");
  EXPECT_EQ(phases.front(), records::OperationPhase::cancelling);
  EXPECT_EQ(sent.back(), "operation-error \"operation cancelled\"");
  EXPECT_EQ(operation_state_snapshot(*state).phase, records::OperationPhase::idle);
}

// No installation is recorded here, so the task gets the game information and then fails. That
// failure is sent as an event as well as returned.
TEST_F(GameUpdateTaskTest, FailuresAfterTheGameInformationAreSentAsOperationError) {
  Result<records::GameState> result = run_task();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "game not installed");
  EXPECT_EQ(sent, std::vector<std::string>{"operation-error \"game not installed\""});
  EXPECT_EQ(operation_state_snapshot(*state).phase, records::OperationPhase::idle);

  // Serving the path again replaces the good answer, so the second run fails at its first step,
  // before the point from which failures are sent as events.
  server.serve("/ewake/game/emberwake/live/gameinfo.json", {.status = 500});
  sent.clear();
  EXPECT_FALSE(run_task());
  EXPECT_TRUE(sent.empty()) << "a failed game-information request sends no event";
}

}  // namespace
}  // namespace lk
