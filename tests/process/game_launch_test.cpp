#include "process/launch/game_launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "game/traces/game_language.h"
#include "platform/environment.h"
#include "platform/system_tools.h"
#include "process/game_process.h"
#include "shell/headless/headless_host.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "support/headless_tool.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Short waits, so a watched game that runs for a second ends the test soon.
constexpr GameWatchTiming kQuickWatch{.first_pause = 0ms, .appearance_window = 20s, .poll_interval = 50ms};

// Member order matters: report is built from dir, so dir comes first, and since members are
// destroyed in reverse, watchers goes before the host and config it was launched with.
class GameLaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    test::use_as_home(dir.path());
    test::clear_game_registry();
    ASSERT_TRUE(platform::set_environment("LK_TEST_GAME_REPORT", report.string()));
    config.mode = "review";
    config.data_dir = dir.path() / "data";
    fs::create_directories(config.data_dir);
    // A unique image name keeps parallel tests from seeing each other's game.
    game = dir.path() / "Game Folder" / ("Emberwake-" + dir.path().filename().string() + ".exe");
    fs::create_directories(game.parent_path());
    fs::copy_file(LK_TEST_GAME, game);
    // launch_game finds the executable through this record, so without it a launch ends in "game
    // not installed".
    ASSERT_TRUE(
        save_installed_game(config, {"emberwake", game.parent_path().string(), "1.0.0", game.string()}));
  }

  // Every watcher has reported before the test ends.
  void TearDown() override {
    // The wait is bounded, so a watcher that never reports fails the test instead of hanging it. A
    // test that expects no report has to empty ends first.
    for (std::future<void>& ended : ends)
      EXPECT_EQ(ended.wait_for(60s), std::future_status::ready);
  }

  // Starts the game for run_for and keeps a future for its end. The variable is set on this
  // process before the launch, for the game to inherit.
  Result<void> launch(std::chrono::milliseconds run_for) {
    EXPECT_TRUE(platform::set_environment("LK_TEST_GAME_RUN_MS", std::to_string(run_for.count())));
    // Shared ownership lets the watcher's callback fulfil the promise after this function has
    // returned.
    auto ended = std::make_shared<std::promise<void>>();
    static platform::SystemClock clock;
    Result<void> launched = launch_game(host, config, watchers,
                                        {kQuickWatch, clock, [ended] { ended->set_value(); }, launch_flag});
    // A refused launch has no watcher to report, so its future is dropped; kept, it would make
    // teardown wait out its 60 seconds and fail.
    if (launched) ends.push_back(ended->get_future());
    return launched;
  }

  void set_minimize_to_tray(bool minimize) const {
    records::LauncherConfig settings = default_launcher_config();
    settings.minimize_to_tray = minimize;
    ASSERT_TRUE(write_launcher_config(config, settings));
  }

  // Ends this test's own game, by its image name (unique to the test).
  void end_game() const {
    Result<platform::SystemToolOutput> killed =
        platform::run_system_tool("taskkill", {"/F", "/IM", game.filename().string()});
    ASSERT_TRUE(killed) << killed.error().chain();
    EXPECT_EQ(killed->exit_code, 0) << killed->standard_output << killed->standard_error;
    // taskkill can return before the process has left the list, so this looks again for up to 1000
    // rounds of 10 ms plus the time of each look.
    for (int look = 0; look < 1000 && is_image_running(game.filename().string()); ++look)
      std::this_thread::sleep_for(10ms);
  }

  // The game writes its report as it starts.
  std::string wait_for_report() const {
    // Gives up after 2000 rounds of 10 ms, about 20 seconds; the text is then empty and the
    // caller's comparison fails.
    for (int i = 0; i < 2000 && !fs::exists(report); ++i)
      std::this_thread::sleep_for(10ms);
    std::ifstream in(report);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  test::TempDir dir;
  fs::path report = dir.path() / "report.txt";
  fs::path game;
  AppConfig config;
  std::shared_ptr<std::ostringstream> output = std::make_shared<std::ostringstream>();
  shell::headless::HeadlessHost host{std::make_shared<std::istringstream>(), output};
  GameWatchers watchers;
  std::vector<std::future<void>> ends;
  // Shared by every launch of a test, as the launcher's game service shares it.
  std::shared_ptr<std::atomic<bool>> launch_flag = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(GameLaunchTest, StartsTheGameWithItsEnvironmentAndRefusesASecondStart) {
  set_minimize_to_tray(false);
  // The game runs for 1500 ms so that it is still there when the second launch is tried.
  ASSERT_TRUE(launch(1500ms));
  EXPECT_EQ(wait_for_report(),
            "cwd=" + game.parent_path().string() + "\nVANTOR_LAUNCHED_FROM_LAUNCHER=true\nMODE=review\n");
  Result<void> second = launch(0ms);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "game already running");
  // The refused launch added no future, so teardown waits for the first game alone.
  EXPECT_EQ(ends.size(), 1u);
  EXPECT_EQ(output->str().find("hide"), std::string::npos) << "minimizeToTray is off";
}

// Eight launches race on one shared flag. Exactly one may win; the others must be refused with the
// same words as a launch during a running game.
TEST_F(GameLaunchTest, TwoLaunchesAtOnceStartOneGameAndTheNextWaitsForItsEnd) {
  // Set once before the threads start, since changing the environment while other threads read it
  // is a data race. This is also why the threads do not go through launch().
  EXPECT_TRUE(platform::set_environment("LK_TEST_GAME_RUN_MS", "1000"));
  platform::SystemClock clock;
  std::vector<std::future<void>> futures;
  std::vector<std::promise<void>> promises(8);
  for (std::promise<void>& promise : promises)
    futures.push_back(promise.get_future());
  std::vector<std::future<Result<void>>> launches;
  for (std::promise<void>& promise : promises) {
    // The address of this round's promise is copied into the task, so each watcher fulfils its own
    // promise whichever thread runs first.
    launches.push_back(std::async(std::launch::async, [&, ended = &promise] {
      return launch_game(host, config, watchers,
                         {kQuickWatch, clock, [ended] { ended->set_value(); }, launch_flag});
    }));
  }
  int started = 0;
  // Launches and futures were filled in the same order, so index i joins a launch to the future of
  // its own promise. Only the winner's is kept for the wait below.
  for (std::size_t i = 0; i < launches.size(); ++i) {
    Result<void> launched = launches[i].get();
    if (launched) {
      ++started;
      ends.push_back(std::move(futures[i]));
    } else {
      EXPECT_EQ(launched.error().message(), "game already running");
    }
  }
  EXPECT_EQ(started, 1);
  ASSERT_EQ(ends.at(0).wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(launch(0ms)) << "the game has ended, so it may start again";
}

TEST_F(GameLaunchTest, WatcherReportsOnceTheGameHasGone) {
  ASSERT_TRUE(launch(1000ms));
  ASSERT_EQ(ends.at(0).wait_for(60s), std::future_status::ready);
  // Asked right after the report: were the report sent early, the game would still be listed here.
  EXPECT_FALSE(is_image_running(game.filename().string())) << "reported only after the game ended";
  EXPECT_TRUE(fs::exists(report));
}

TEST_F(GameLaunchTest, WritesTheLanguageAndHidesTheWindowWhenAskedTo) {
  set_minimize_to_tray(true);
  ASSERT_TRUE(launch(500ms));
  EXPECT_NE(output->str().find(R"({"host":"hide"})"), std::string::npos) << output->str();
  Result<platform::SystemToolOutput> value = platform::run_system_tool(
      "reg", {"query", player_prefs_key("Emberwake"), "/v", player_prefs_value_name("Language")});
  // The reg tool runs without error here even if the value is absent, so the value itself is
  // looked for in its output.
  ASSERT_TRUE(value);
  EXPECT_NE(value->standard_output.find("REG_DWORD    0x0"), std::string::npos) << value->standard_output;
}

TEST_F(GameLaunchTest, RefusalsBeforeTheStart) {
  // The record still names the file, which gives the first refusal; with the record gone as well,
  // the second one differs. The absent report shows that neither attempt started the game.
  fs::remove(game);
  Result<void> missing = launch(0ms);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "executable not found: " + game.string());

  ASSERT_TRUE(remove_installed_game(config, "emberwake"));
  Result<void> none = launch(0ms);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "game not installed");
  EXPECT_FALSE(fs::exists(report));
}

// The watch runs on this thread and takes its pauses from the manual clock, so ended is already
// settled when the call returns and the waiting can be read from slept(). The default timing is
// used here, not the short one.
TEST_F(GameLaunchTest, AGameThatNeverShowsUpEndsAfterTheAppearanceWindow) {
  test::ManualClock manual;
  bool ended = false;
  // Process id 0 is never running and the image name matches nothing.
  watch_game_process("no-such-game.exe", 0, GameWatchTiming{}, manual, {}, [&] { ended = true; });
  EXPECT_TRUE(ended);
  EXPECT_GE(manual.slept(), 48s);
  EXPECT_LT(manual.slept(), 51s);
}

// The tool reaches the end of its input while the game still runs: it ends
// at once and cleanly, its watcher stopped, and leaves the game running.
TEST_F(GameLaunchTest, ThroughTheHeadlessToolWhichEndsBeforeTheGame) {
  // The tool runs in mode "dev" with this folder as home, so the install record must be saved
  // under that mode's data folder for it to find the game.
  fs::create_directories(dir.path() / "LKLauncher" / "dev");
  AppConfig dev = config;
  dev.data_dir = dir.path() / "LKLauncher" / "dev";
  ASSERT_TRUE(save_installed_game(dev, {"emberwake", game.parent_path().string(), "1.0.0", game.string()}));
  // The game is told to run for 120 seconds, far longer than the tool needs, so it is still
  // running when the input ends.
  const test::HeadlessRun run = test::run_headless(
      dir.path(), {R"({"id":1,"cmd":"launch_game"})"}, {},
      {{"APP_MODE", "dev"}, {"LK_TEST_GAME_REPORT", report.string()}, {"LK_TEST_GAME_RUN_MS", "120000"}});
  EXPECT_EQ(run.exit_code, 0) << run.error_output;
  // A sanitizer names itself in its report, so the error output is searched as well as the exit
  // code checked.
  EXPECT_EQ(run.error_output.find("Sanitizer"), std::string::npos) << run.error_output;
  EXPECT_EQ(run.value(1), json::Value()) << run.error(1);
  EXPECT_NE(wait_for_report().find("MODE=dev\n"), std::string::npos);
  EXPECT_TRUE(run.with_member("event").empty()) << "no \"game-ended\" for a game that still runs";
  std::vector<std::string> host_requests;
  for (const json::Value& line : run.with_member("host"))
    host_requests.push_back(*line.find("host")->as_string());
  EXPECT_EQ(host_requests.back(), "hide") << "minimizeToTray is on by default";
  EXPECT_TRUE(is_image_running(game.filename().string())) << "the game is the user's: it keeps running";
  // Without this the game would run on for its two minutes and keep its executable in the
  // temporary folder locked.
  end_game();
}

// Stopped watchers are joined: none of them reports to a host that has gone,
// even when the game ends right after (ASan sees any use of the freed host).
TEST_F(GameLaunchTest, StoppedWatchersNeverReportAndLeaveTheGameRunning) {
  set_minimize_to_tray(false);
  EXPECT_TRUE(platform::set_environment("LK_TEST_GAME_RUN_MS", "120000"));
  // A host apart from the fixture's, so that it can be destroyed in the middle of the test.
  auto gone_soon = std::make_unique<shell::headless::HeadlessHost>(std::make_shared<std::istringstream>(),
                                                                   std::make_shared<std::ostringstream>());
  auto reported = std::make_shared<std::atomic<bool>>(false);
  platform::SystemClock clock;
  // A plain pointer on purpose: it does not keep the host alive, so a late report would touch
  // freed memory and be seen.
  shell::Host* target = gone_soon.get();
  ASSERT_TRUE(launch_game(*gone_soon, config, watchers,
                          {kQuickWatch, clock,
                           [target, reported] {
                             reported->store(true);
                             (void)target->emit("game-ended", "\"readyToPlay\"");
                           },
                           launch_flag}));
  // The stop has to meet a game that is really running, so the test waits for its first sign of
  // life.
  wait_for_report();
  // Stopping comes before the host is destroyed, as the callback still points at it.
  watchers.stop_all();
  gone_soon.reset();
  EXPECT_TRUE(is_image_running(game.filename().string()));
  end_game();
  // Long enough for a watcher that was not stopped to see the end (three
  // missed looks 50 ms apart) and report it.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(reported->load());

  Result<void> unwatched = launch(0ms);
  EXPECT_TRUE(unwatched) << "the game still starts once the watchers are stopped";
  // Left in place, this future would make teardown wait 60 seconds and fail.
  ends.clear();  // it is never watched, so it never reports
}

// The stop must be seen before the first pause, hence zero seconds slept, and a stopped watch ends
// without calling the callback: stopped does not mean the game has ended.
TEST(GameWatchTest, AStopRequestedBeforeTheFirstLookEndsTheWatchWithoutAReport) {
  test::ManualClock manual;
  std::stop_source stop;
  stop.request_stop();
  bool ended = false;
  watch_game_process("no-such-game.exe", 0, GameWatchTiming{}, manual, stop.get_token(),
                     [&] { ended = true; });
  EXPECT_FALSE(ended);
  EXPECT_EQ(manual.slept(), 0s);
}

TEST(TasklistFilterTest, WildcardsAreRefusedAndTheImageIsTheWholeFirstField) {
  // tasklist filters accept wildcards, so "*" would match whatever is running; such a name answers
  // false.
  EXPECT_FALSE(is_image_running("*"));
  EXPECT_FALSE(is_image_running("Emberwake?exe"));
  struct Case {
    std::string line;
    bool listed;
  };
  // Letter case is ignored, but the whole first field must match: a longer name, or the right name
  // in a later column, does not count.
  const Case cases[] = {
      {R"("emberwake.EXE","1","Console","1","12,345 K")", true},
      {R"("NotEmberwake.exe","1","Console","1","1 K")", false},
      {R"("Emberwake.exe.bak","1","Console","1","1 K")", false},
      {R"("other.exe","1","Emberwake.exe","1","1 K")", false},
      {R"("Ember""wake.exe","1")", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tasklist_output_lists_image(c.line + "\r\n", "Emberwake.exe"), c.listed) << c.line;
  // In CSV a doubled quote inside a field stands for one quote, so this field reads Ember"wake.exe
  // and matches that name.
  EXPECT_TRUE(tasklist_output_lists_image("\"Ember\"\"wake.exe\",\"1\"", "Ember\"wake.exe"));
}

}  // namespace
}  // namespace lk
