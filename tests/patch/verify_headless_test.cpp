// "verify_game" and "update_game" end to end: lk-headless against the
// local content server, with its own data folder, answers and events.
#include <gtest/gtest.h>

#include <fstream>

#include "crypto/sha256.h"
#include "platform/files.h"
#include "stores/installed_games_store.h"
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
  std::ofstream(game / "Emberwake.exe") << "damaged";
  AppConfig config;
  config.mode = "live";
  config.data_dir = home.path() / "LKLauncher";
  fs::create_directories(config.data_dir);
  ASSERT_TRUE(
      save_installed_game(config, {"emberwake", game.string(), "1.0.0", (game / "Emberwake.exe").string()}));

  const std::string base = "/ewake/game/emberwake/live/";
  server.serve(base + "gameinfo.json", {.body = std::string(kGameInfo)});
  server.serve(base + "2.0.0/filelist.json", {.body = R"({"files":[{"path":"Emberwake.exe","sha256":")" +
                                                      crypto::sha256_hex("game") + R"(","size":4}]})"});
  server.serve(base + "2.0.0/Emberwake.exe", {.body = "game"});

  const test::HeadlessRun run = test::run_headless(
      home.path(), {R"({"id":1,"cmd":"verify_game"})", R"({"id":2,"cmd":"get_operation_state"})"},
      {"--cdn-host", server.origin()});
  EXPECT_EQ(run.value(1), json::Value("readyToPlay")) << run.error(1) << run.error_output;
  EXPECT_EQ(platform::read_file(game / "Emberwake.exe").value_or(""), "game");
  std::vector<std::string> events;
  for (const json::Value& line : run.with_member("event"))
    events.push_back(*line.find("event")->as_string());
  EXPECT_EQ(events, (std::vector<std::string>{"operation-state-update", "operation-state-update",
                                              "operation-complete"}));
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, "emberwake");
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->installed_version, "2.0.0");
}

// A program that the update adds anew is startable afterwards; the other
// files it adds are not made programs.
TEST(VerifyHeadlessTest, TheGameProgramIsStartableAfterAnUpdateThatAddsIt) {
  for (const char* command : {"verify_game", "update_game"}) {
    SCOPED_TRACE(command);
    test::TempDir home;
    test::HttpServer server;
    const fs::path game = home.path() / "Games" / "Emberwake";
    fs::create_directories(game);
    AppConfig config;
    config.mode = "live";
    config.data_dir = home.path() / "LKLauncher";
    fs::create_directories(config.data_dir);
    ASSERT_TRUE(save_installed_game(config, {"emberwake", game.string(), "1.0.0", ""}));
    const std::string base = "/ewake/game/emberwake/live/";
    server.serve(base + "gameinfo.json", {.body = std::string(kGameInfo)});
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
    EXPECT_NE(program & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::status(game / "data.bin").permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
  }
}

}  // namespace
}  // namespace lk
