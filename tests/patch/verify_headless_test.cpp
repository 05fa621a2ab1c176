// "verify_game" and "update_game" end to end: lk-headless against the
// local content server, with its own data folder, answers and events.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "crypto/sha256.h"
#include "platform/files.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "support/headless_tool.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGameInfo =
    R"({"gameTitle":"Emberwake","version":"2.0.0","executableName":"Emberwake.exe",)"
    R"("zipFileName":"Emberwake.zip","uncompressedSizeMB":1})";

TEST(VerifyHeadlessTest, RepairsTheInstalledFilesAndAnswersTheState) {
  test::TempDir home;
  test::HttpServer server;
  const fs::path game = home.path() / "Games" / "Emberwake";
  fs::create_directories(game);
  // Seven bytes on disk against the four listed, with another digest, so the file has to be
  // fetched again.
  std::ofstream(game / "Emberwake.exe") << "damaged";
  AppConfig config;
  config.mode = "live";
  // The child gets only the home folder, while the test reaches the records through this config.
  // Both must name the same data folder, or the child would miss the record saved here and the
  // test would miss the one it updates.
  config.data_dir = home.path() / "LKLauncher";
  fs::create_directories(config.data_dir);
  ASSERT_TRUE(
      save_installed_game(config, {"emberwake", game.string(), "1.0.0", (game / "Emberwake.exe").string()}));

  const std::string base = "/ewake/game/emberwake/live/";
  server.serve(base + "gameinfo.json", {.body = std::string(kGameInfo)});
  server.serve(base + "2.0.0/filelist.json", {.body = R"({"files":[{"path":"Emberwake.exe","sha256":")" +
                                                      crypto::sha256_hex("game") + R"(","size":4}]})"});
  server.serve(base + "2.0.0/Emberwake.exe", {.body = "game"});

  // Everything the child needs, from the record to the routes, is in place before this call, which
  // returns the finished run with its answers and events.
  const test::HeadlessRun run = test::run_headless(
      home.path(), {R"({"id":1,"cmd":"verify_game"})", R"({"id":2,"cmd":"get_operation_state"})"},
      {"--cdn-host", server.origin()});
  // The child's error and its error output are added to the message, as a failure inside another
  // process would otherwise show only a wrong value.
  EXPECT_EQ(run.value(1), json::Value("readyToPlay")) << run.error(1) << run.error_output;
  EXPECT_EQ(platform::read_file(game / "Emberwake.exe").value_or(""), "game");
  std::vector<std::string> events;
  for (const json::Value& line : run.with_member("event"))
    events.push_back(*line.find("event")->as_string());
  // The whole list is compared, so an extra event, a missing one or a change of order fails the
  // test.
  EXPECT_EQ(events, (std::vector<std::string>{"operation-state-update", "operation-state-update",
                                              "operation-complete"}));
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, "emberwake");
  // Two checks in one: the read succeeded, and a record was there. The next line dereferences both
  // layers.
  ASSERT_TRUE(record && *record);
  // The record started at 1.0.0, so this shows that verifying also writes the new version back.
  EXPECT_EQ((*record)->installed_version, "2.0.0");
}

// A program that the update adds anew is startable afterwards; the other
// files it adds are not made programs.
TEST(VerifyHeadlessTest, TheGameProgramIsStartableAfterAnUpdateThatAddsIt) {
  for (const char* command : {"verify_game", "update_game"}) {
    SCOPED_TRACE(command);
    // Each command gets a fresh home and server; otherwise the second would find the program the
    // first had already installed.
    test::TempDir home;
    test::HttpServer server;
    const fs::path game = home.path() / "Games" / "Emberwake";
    fs::create_directories(game);
    AppConfig config;
    config.mode = "live";
    config.data_dir = home.path() / "LKLauncher";
    fs::create_directories(config.data_dir);
    // The record's last field, which holds the program's path in the test above, is empty here.
    // The name Emberwake.exe reaches the child through the game info and the file list.
    ASSERT_TRUE(save_installed_game(config, {"emberwake", game.string(), "1.0.0", ""}));
    const std::string base = "/ewake/game/emberwake/live/";
    server.serve(base + "gameinfo.json", {.body = std::string(kGameInfo)});
    // Both files are absent from the game folder and are listed alike. Only Emberwake.exe is also
    // named as executableName in the game info, so data.bin shows that the execute bit isn't given
    // to every added file.
    server.serve(base + "2.0.0/filelist.json",
                 {.body = R"({"files":[{"path":"Emberwake.exe","sha256":")" + crypto::sha256_hex("game") +
                          R"(","size":4},{"path":"data.bin","sha256":")" + crypto::sha256_hex("data") +
                          R"(","size":4}]})"});
    server.serve(base + "2.0.0/Emberwake.exe", {.body = "game"});
    server.serve(base + "2.0.0/data.bin", {.body = "data"});

    const test::HeadlessRun run =
        test::run_headless(home.path(), {R"({"id":1,"cmd":")" + std::string(command) + R"("})"},
                           {"--cdn-host", server.origin()});
    EXPECT_EQ(run.value(1), json::Value("readyToPlay")) << run.error(1) << run.error_output;
#ifndef _WIN32
    // The execute bits, which Windows does not keep.
    const fs::perms program = fs::status(game / "Emberwake.exe").permissions();
    // The masked bits are compared with none, so only the owner's execute bit counts; the group's
    // and others' bits aren't looked at.
    EXPECT_NE(program & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::status(game / "data.bin").permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
  }
}

// Without a record, the default install folder counts as an installation
// only when it holds this game: an empty folder offers no update that could
// only fail, and a folder holding the game is updated from where it lies and
// recorded.
TEST(VerifyHeadlessTest, TheDefaultFolderIsUpdatedOnlyWhenItHoldsTheGame) {
  struct Case {
    const char* name;
    const char* file_in_folder;  // or nullptr: the folder stays empty
    const char* state;
    const char* after_update;  // the update's answer, or its error text
  };
  // The middle case shows that a folder which merely has something in it isn't enough: notes.txt
  // gives the same answers as the empty folder, and only Emberwake.exe makes an update available.
  const Case cases[] = {
      {"empty folder", nullptr, "notInstalled", "game not installed"},
      {"the user's own folder", "notes.txt", "notInstalled", "game not installed"},
      {"a folder holding the game", "Emberwake.exe", "updateRequired", "readyToPlay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir home;
    test::HttpServer server;
    const fs::path game = home.path() / "Games" / "Emberwake";
    fs::create_directories(game);
    // The old content differs from the served "game", so the later read proves that the file was
    // replaced.
    if (c.file_in_folder) std::ofstream(game / c.file_in_folder) << "old";
    AppConfig config;
    config.mode = "live";
    config.data_dir = home.path() / "LKLauncher";
    fs::create_directories(config.data_dir);
    records::LauncherConfig settings = default_launcher_config();
    // The folder is known to the child only through this setting, as no installation record is
    // saved in this test.
    settings.default_install_path = game.string();
    ASSERT_TRUE(write_launcher_config(config, settings));
    const std::string base = "/ewake/game/emberwake/live/";
    server.serve(base + "gameinfo.json", {.body = std::string(kGameInfo)});
    server.serve(base + "2.0.0/filelist.json", {.body = R"({"files":[{"path":"Emberwake.exe","sha256":")" +
                                                        crypto::sha256_hex("game") + R"(","size":4}]})"});
    server.serve(base + "2.0.0/Emberwake.exe", {.body = "game"});

    // One run a command: the tasks of one run go side by side.
    const auto answer = [&](std::string_view command) {
      const test::HeadlessRun run =
          test::run_headless(home.path(), {R"({"id":1,"cmd":")" + std::string(command) + R"("})"},
                             {"--cdn-host", server.origin()});
      const std::string error = run.error(1);
      // Folds both outcomes into one value, so a case can hold either an answer such as
      // readyToPlay or an error text such as "game not installed". The text "<no error>" marks a
      // command that succeeded.
      return error == "<no error>" ? run.value(1) : json::Value(error);
    };
    // The state has to be asked before the update, which changes it in the third case from
    // updateRequired to readyToPlay.
    EXPECT_EQ(answer("check_game_state"), json::Value(c.state));
    EXPECT_EQ(answer("update_game"), json::Value(c.after_update));
    const bool updates = std::string_view(c.state) == "updateRequired";
    if (updates) {
      EXPECT_EQ(answer("check_game_state"), json::Value("readyToPlay"));
      EXPECT_EQ(platform::read_file(game / "Emberwake.exe").value_or(""), "game");
    } else {
      EXPECT_EQ(answer("check_game_state"), json::Value(c.state));
      // Counts the direct entries of the folder: 0 for the empty one, 1 where notes.txt lies.
      // Anything the refused update left behind would raise the number.
      const auto entries = std::distance(fs::directory_iterator(game), fs::directory_iterator());
      EXPECT_EQ(entries, c.file_in_folder ? 1 : 0) << "the update wrote into a folder without the game";
    }
    Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, "emberwake");
    ASSERT_TRUE(record);
    // A refused update must leave no record either, or the folder would count as an installation
    // from then on.
    EXPECT_EQ(record->has_value(), updates);
    if (updates) {
      // Compared as paths, not as strings; the record must name the folder where the game already
      // lay.
      EXPECT_EQ(fs::path((**record).install_path), game);
    }
  }
}

}  // namespace
}  // namespace lk
