// The purgewell program end to end: the launcher (the lk-headless tool)
// installs the game from the local server, which deploys the uninstaller
// from the build and registers its uninstall entry in the registry
// emulation; the entry's command is then started the way Windows' list of
// installed programs starts it. Everything lives in the test's own home.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "game/game_language.h"
#include "json/writer.h"
#include "platform/files.h"
#include "platform/process.h"
#include "purgewell_run.h"
#include "records/game.h"
#include "support/headless_tool.h"
#include "support/http_server.h"
#include "support/zip_writer.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::box;
using test::kPlainKey;
using test::kPurgewell;
using test::PurgewellRun;
using test::UninstallerHome;

const std::string kReviewKey = kPlainKey + "_review";

records::GameInfo game_info() {
  records::GameInfo info;
  info.game_title = "Emberwake";
  info.version = "1.0.0";
  info.executable_name = "Emberwake.exe";
  info.zip_file_name = "Game.zip";
  info.uncompressed_size_mb = 1;
  return info;
}

std::string game_archive() {
  std::ostringstream bytes;
  test::ZipWriter zip(bytes);
  zip.add({.name = "Emberwake.exe", .content = "game"});
  zip.add({.name = "Emberwake_Data/level0", .content = std::string(5000, 'l')});
  zip.add({.name = "Emberwake_Data/Managed/core.dll", .content = "core"});
  zip.finish();
  return bytes.str();
}

std::string json_text(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

class PurgewellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::adopt_orphaned_descendants();
    ASSERT_TRUE(fs::exists(kPurgewell));
    server.serve("/ewake/game/emberwake/live/Game.zip", {.body = game_archive()});
    server.serve("/ewake/game/emberwake/live/gameinfo.json",
                 {.body = records::game_info_to_json(game_info())});
  }

  // Installs the game with the real launcher, from the build's own folder,
  // and leaves the records, keys and traces that a review edition and the
  // game itself would add.
  void install() {
    const std::string request = R"({"id":1,"cmd":"install_game","args":{"request":{"installPath":)" +
                                json_text(folder.string()) + R"(,"gameInfo":)" +
                                records::game_info_to_json(game_info()) + "}}}";
    std::map<std::string, std::string> environment;
    for (const platform::EnvironmentOverride& variable : home.child_environment()) {
      if (variable.value) environment[variable.name] = *variable.value;
    }
    const test::HeadlessRun installed = test::run_headless(
        home.root(), {request},
        {"--cdn-host", server.origin(), "--launcher-dir", kPurgewell.parent_path().string()}, environment);
    ASSERT_EQ(installed.value(1), json::Value("readyToPlay")) << installed.error(1) << installed.error_output;
    ASSERT_EQ(platform::read_file(folder / "uninstall").value_or(""),
              platform::read_file(kPurgewell).value());
    ASSERT_TRUE(UninstallerHome::key_exists(kPlainKey));

    UninstallerHome::add_uninstall_key(kReviewKey, folder.string());
    const std::string record = R"({"installPath":)" + json_text(folder.string()) + "}";
    const std::vector<fs::path> files = home.installed_games_files();
    UninstallerHome::write(files[1], R"({"emberwake":)" + record + "}");
    UninstallerHome::write(files[2], R"({"other":{"installPath":"/elsewhere"},"emberwake":)" + record + "}");
    UninstallerHome::write(files[3], R"({"emberwake":)" + record + "}");
    UninstallerHome::write(trace_folder() / "prefs", "prefs");
    UninstallerHome::write(settings_file(), "{}");
    UninstallerHome::add_uninstall_key(launcher_game_key("emberwake"), "x");
  }

  fs::path trace_folder() const { return home.root() / "AppData" / "LocalLow" / "Vantor" / "Emberwake"; }
  fs::path settings_file() const { return home.data_root() / "review" / "emberwake-settings.json"; }

  std::string command(std::string_view value) const {
    return UninstallerHome::key_value(kPlainKey, value).value_or("<no " + std::string(value) + ">");
  }

  // Starts the entry's command, with more arguments after it.
  PurgewellRun run_entry(std::string_view value, const std::vector<std::string>& answers,
                         const std::vector<std::string>& more = {}) const {
    auto [program, arguments] = test::split_command(command(value));
    arguments.insert(arguments.end(), more.begin(), more.end());
    return test::run_purgewell(home, program, arguments, answers);
  }

  void expect_everything_removed() const {
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(UninstallerHome::key_exists(kPlainKey));
    EXPECT_FALSE(UninstallerHome::key_exists(kReviewKey));
    EXPECT_FALSE(UninstallerHome::key_exists(launcher_game_key("emberwake")));
    EXPECT_FALSE(fs::exists(trace_folder()));
    EXPECT_FALSE(fs::exists(settings_file()));
    const std::vector<fs::path> files = home.installed_games_files();
    EXPECT_EQ(UninstallerHome::read(files[0]), "{}");
    EXPECT_EQ(UninstallerHome::read(files[1]), "{}");
    EXPECT_EQ(UninstallerHome::read(files[2]),
              "{\n  \"other\": {\n    \"installPath\": \"/elsewhere\"\n  }\n}");
    EXPECT_EQ(UninstallerHome::read(files[3]), "{}");
  }

  void expect_nothing_removed() const {
    EXPECT_TRUE(fs::exists(folder / "Emberwake.exe"));
    EXPECT_TRUE(fs::exists(folder / "uninstall"));
    EXPECT_TRUE(UninstallerHome::key_exists(kPlainKey));
    EXPECT_TRUE(UninstallerHome::key_exists(kReviewKey));
    EXPECT_TRUE(UninstallerHome::key_exists(launcher_game_key("emberwake")));
    EXPECT_TRUE(fs::exists(trace_folder()));
    EXPECT_TRUE(fs::exists(settings_file()));
    for (const fs::path& file : home.installed_games_files()) {
      EXPECT_NE(UninstallerHome::read(file).value_or("").find("emberwake"), std::string::npos) << file;
    }
  }

  json::Value confirmation() const {
    return box("LKLauncher", "Remove Emberwake from:\n" + folder.string() + "\n\nContinue?", "yes_no",
               "question");
  }

  UninstallerHome home;
  test::HttpServer server;
  fs::path folder = home.root() / "Games" / "Emberwake";
};

TEST_F(PurgewellTest, TheEntrysCommandRemovesTheGameFromAFreshTemporaryCopy) {
  install();
  EXPECT_EQ(command("UninstallString"), "\"" + (folder / "uninstall").string() + "\"");

  const PurgewellRun run = run_entry("UninstallString", {"yes", "ok"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.copy_exit_code, 0);
  EXPECT_EQ(run.boxes,
            (std::vector<json::Value>{
                confirmation(), box("Uninstall complete", "Emberwake has been removed.", "ok", "none")}));
  expect_everything_removed();

  const std::vector<fs::path> copies = test::temp_copy_folders(home);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(platform::read_file(copies[0] / "uninstall").value_or(""),
            platform::read_file(kPurgewell).value());
  struct stat info {};
  ASSERT_EQ(::stat(copies[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "the copy's folder is this user's only";
}

TEST_F(PurgewellTest, DecliningOrNoBoxChangesNothing) {
  install();
  for (const char* answer : {"no", "not_shown"}) {
    SCOPED_TRACE(answer);
    const PurgewellRun run = run_entry("UninstallString", {answer});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.copy_exit_code, 0);
    EXPECT_EQ(run.boxes, std::vector<json::Value>{confirmation()});
    expect_nothing_removed();
  }
  EXPECT_EQ(test::temp_copy_folders(home).size(), 2u) << "each run makes a fresh folder";
}

TEST_F(PurgewellTest, SilentRunsShowNoBox) {
  struct Case {
    const char* name;
    const char* value;
    std::vector<std::string> more;
  };
  const Case cases[] = {
      {"the quiet command", "QuietUninstallString", {}},
      {"--quiet", "UninstallString", {"--quiet"}},
      {"/s", "UninstallString", {"/s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install();
    EXPECT_EQ(command("QuietUninstallString"), "\"" + (folder / "uninstall").string() + "\" /S");
    const PurgewellRun run = run_entry(c.value, {}, c.more);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.copy_exit_code, 0);
    EXPECT_TRUE(run.boxes.empty());
    expect_everything_removed();
  }
}

}  // namespace
}  // namespace lk
