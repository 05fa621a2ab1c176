// The folder, disk, language and uninstall commands, end to end through
// the lk-headless tool: the real dispatcher, the real files and the
// registry emulation, and the opener's requests as the host reports them.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "json/writer.h"
#include "platform/disk_space.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "stores/installed_games_store.h"
#include "support/headless_tool.h"
#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::parse_json;

class MaintenanceCommandsTest : public testing::Test {
 protected:
  // Input lines are JSON commands with an id, and answers are looked up by that id through value()
  // and error().
  test::HeadlessRun run(const std::vector<std::string>& input, std::vector<std::string> arguments = {},
                        const std::map<std::string, std::string>& environment = {}) {
    return test::run_headless(home.path(), input, std::move(arguments), environment);
  }

  // Has to describe the same data folder as the tool finds for itself, or records written here
  // would not be seen by the commands. Live mode has no subfolder of its own.
  AppConfig config() const {
    AppConfig live;
    live.mode = "live";
    live.data_dir = home.path() / "LKLauncher";
    return live;
  }

  // Binary mode keeps the bytes as given; missing parent folders are created first because opening
  // the file would not create them.
  void write(const fs::path& path, std::string_view content) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // Records the folder without creating it, which lets a test describe a game whose files are
  // gone. The last field, the executable path, is left empty.
  void record_game(const fs::path& folder) const {
    fs::create_directories(config().data_dir);
    ASSERT_TRUE(save_installed_game(config(), {"emberwake", folder.string(), "1.0.0", ""}));
  }

  test::TempDir home;
};

// Without SystemDrive the drive on Linux is the home folder, where the
// suggested install folder can be created by the user. (Wine gives every
// process its own SystemDrive, so on Windows the command is tested in
// process: os_drive_test.cpp.)
#ifndef _WIN32
TEST_F(MaintenanceCommandsTest, SystemDrive) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string drive;
  };
  const std::string home_drive = home.path().string() + "/";
  const Case cases[] = {
      {{{"SystemDrive", "C:"}}, "C:\\"},
      {{{"SystemDrive", " D:\\ "}}, "D:\\"},
      {{}, home_drive},
      {{{"SystemDrive", "  "}}, home_drive},
      {{{"HOME", home.path().string() + "/"}}, home_drive},
  };
  for (const Case& c : cases) {
    const test::HeadlessRun result = run({R"({"id":1,"cmd":"get_os_drive"})"}, {}, c.environment);
    EXPECT_EQ(result.value(1), json::Value(c.drive)) << result.error(1);
  }
}
#endif

TEST_F(MaintenanceCommandsTest, FreeSpaceOfAFolderThatDoesNotExistYet) {
  const std::string planned = text::path_to_utf8(home.path() / "not" / "yet" / "there");
  const test::HeadlessRun result = run(
      {R"({"id":1,"cmd":"get_disk_free_space","args":{"path":)" + json::to_json(json::Value(planned)) + "}}",
       R"({"id":2,"cmd":"get_disk_free_space","args":{}})"});
  Result<platform::DiskSpace> expected = platform::disk_space(home.path());
  ASSERT_TRUE(expected);
  const json::Value answer = result.value(1);
  ASSERT_NE(answer.find("totalBytes"), nullptr) << result.error(1);
  EXPECT_EQ(answer.find("totalBytes")->as_u64(), expected->total_bytes);
  EXPECT_GT(answer.find("freeBytes")->as_u64().value_or(0), 0u);
  EXPECT_FALSE(fs::exists(planned));
  EXPECT_NE(result.error(2).find("missing required key path"), std::string::npos) << result.error(2);
}

TEST_F(MaintenanceCommandsTest, OpeningFoldersGoesToTheHostsOpener) {
  const fs::path launcher = home.path() / "launcher";
  fs::create_directories(launcher);
  const std::vector<std::string> calls = {R"({"id":1,"cmd":"open_game_folder"})",
                                          R"({"id":2,"cmd":"open_launcher_folder"})"};
  // No game is recorded yet, so the first call fails while the launcher folder opens. A null value
  // is the success answer of a command with nothing to return.
  test::HeadlessRun nothing = run(calls, {"--launcher-dir", launcher.string()});
  EXPECT_EQ(nothing.error(1), "game folder is not configured");
  EXPECT_EQ(nothing.value(2), json::Value());

  const fs::path game = home.path() / "Games" / "Emberwake";
  record_game(game);
  // The record now exists but its folder does not, which gives a different message from having no
  // record.
  test::HeadlessRun deleted = run(calls);
  EXPECT_EQ(deleted.error(1), "path does not exist: " + game.string());

  fs::create_directories(game);
  test::HeadlessRun opened = run(calls, {"--launcher-dir", launcher.string()});
  EXPECT_EQ(opened.value(1), json::Value());
  std::vector<std::string> targets;
  // Host lines without a target are skipped. The remaining targets show what was requested from
  // the opener, in call order, without a real file manager starting.
  for (const json::Value& line : opened.with_member("host")) {
    if (const json::Value* target = line.find("target")) targets.push_back(*target->as_string());
  }
  EXPECT_EQ(targets, (std::vector<std::string>{game.string(), launcher.string()}));
}

TEST_F(MaintenanceCommandsTest, LanguageIsAlwaysKorean) {
  // Starts with another language in the file, so the check of the file below proves that it was
  // rewritten.
  write(config().data_dir / "emberwake-settings.json", R"({"language":"en"})");
  const test::HeadlessRun result = run({R"({"id":1,"cmd":"set_game_language","args":{"language":"en"}})",
                                        R"({"id":2,"cmd":"get_game_language"})",
                                        R"({"id":3,"cmd":"set_game_language","args":{"language":7}})"});
  // Setting "en" succeeds but stores "ko". A number is still refused, so the argument is checked
  // for its type even though its text does not change the outcome.
  EXPECT_EQ(result.value(1), json::Value());
  EXPECT_EQ(result.value(2), json::Value("ko"));
  EXPECT_NE(result.error(3), "<no error>");
  // The exact text is compared, including the two-space indent and the missing newline at the end.
  EXPECT_EQ(platform::read_file(config().data_dir / "emberwake-settings.json").value_or(""),
            "{\n  \"language\": \"ko\"\n}");
}

TEST_F(MaintenanceCommandsTest, UninstallGameAndTheLaunchersUninstaller) {
  const fs::path game = home.path() / "Games" / "Emberwake";
  write(game / "Emberwake.exe", "game");
  write(game / "install-log.json", R"({"folderMadeByInstall": true, "entries": ["Emberwake.exe"]})");
  write(home.path() / "Games" / "sentinel", "stay");
  record_game(game);
  const fs::path launcher = home.path() / "launcher";
  fs::create_directories(launcher);
  const std::vector<std::string> calls = {R"({"id":1,"cmd":"uninstall_game"})",
                                          R"({"id":2,"cmd":"uninstall_launcher"})"};

  const test::HeadlessRun first = run(calls, {"--launcher-dir", launcher.string()});
  EXPECT_EQ(first.value(1), json::Value("notInstalled")) << first.error(1);
  EXPECT_FALSE(fs::exists(game));
  EXPECT_TRUE(fs::exists(home.path() / "Games" / "sentinel"));
  EXPECT_EQ(first.error(2), "launcher uninstaller was not found");

  // The game's stand-in as the launcher's uninstaller: it writes its report
  // when it runs.
  const fs::path touched = home.path() / "uninstaller-ran";
  fs::copy_file(LK_TEST_GAME, launcher / platform::program_file_name("uninstall"));
  const test::HeadlessRun second = run(calls, {"--launcher-dir", launcher.string()},
                                       {{"LK_TEST_GAME_REPORT", text::path_to_utf8(touched)}});
  EXPECT_EQ(second.error(1), "installed game not found");
  EXPECT_EQ(second.value(2), json::Value());
  // The uninstaller runs beside the launcher; nobody waits for it.
  for (int i = 0; i < 1000 && !fs::exists(touched); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(touched));
}

TEST_F(MaintenanceCommandsTest, UninstallIsRefusedWhileTheGameRuns) {
  // A unique image name keeps parallel tests apart.
  const fs::path game = home.path() / "Games" / "Emberwake";
  const fs::path executable = game / ("Emberwake-" + home.path().filename().string() + ".exe");
  fs::create_directories(game);
  fs::copy_file(LK_TEST_GAME, executable);
  fs::create_directories(config().data_dir);
  ASSERT_TRUE(save_installed_game(config(), {"emberwake", game.string(), "1.0.0", executable.string()}));
  Result<platform::ChildProcess> running = platform::ChildProcess::start(
      {.program = executable, .environment = {{"LK_TEST_GAME_RUN_MS", "600000"}}});
  ASSERT_TRUE(running);

  const test::HeadlessRun result = run({R"({"id":1,"cmd":"uninstall_game"})"});
  ASSERT_TRUE(running->kill());
  EXPECT_EQ(result.error(1), "game is running; stop the game before uninstalling");
  EXPECT_TRUE(fs::exists(executable));
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config(), "emberwake");
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->has_value());
}

}  // namespace
}  // namespace lk
