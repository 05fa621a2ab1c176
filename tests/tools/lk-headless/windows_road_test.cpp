// The game's whole road on Windows, end to end: the launcher without a
// window (lk-headless.exe), run from a launcher folder with its helpers,
// against the local server over WinHTTP. It fetches the game information,
// installs (resuming a partial download), verifies and repairs, updates,
// starts the game and hears it end; the uninstall entry is written by the
// system's reg.exe and the deployed uninstall.exe runs from that entry's
// commands; the launcher updates itself through selfrenew.exe, which starts
// the new launcher. Folder names hold blanks, two in a row, and letters
// outside ASCII.
//
// It writes the machine's own uninstall entry of the game (below HKLM), so
// it runs only under wine, in the test prefix that tools/dev/windows-test
// makes for the run.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crypto/sha256.h"
#include "json/reader.h"
#include "json/writer.h"
#include "patch/install_fixture.h"
#include "platform/files.h"
#include "platform/scoped_environment.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "support/headless_session.h"
#include "support/http_server.h"
#include "text/path_text.h"
#include "uninstaller/uninstaller_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HeadlessSession;
using test::kPlainKey;
using test::UninstallerHome;

const fs::path kBuiltTool = text::utf8_to_path(LK_HEADLESS_TOOL);
const fs::path kBuiltPurgewell = text::utf8_to_path(LK_PURGEWELL);
const fs::path kBuiltSelfrenew = text::utf8_to_path(LK_SELFRENEW);
const fs::path kBuiltGame = text::utf8_to_path(LK_TEST_GAME);
const std::string kGameBase = "/ewake/game/emberwake/live/";

bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string bytes_of(const fs::path& file) {
  return platform::read_file(file).value_or("<unreadable>");
}

// Waits up to `patience` for `done`, looking every 50 ms.
template <typename Done>
bool eventually(Done done, std::chrono::milliseconds patience) {
  for (auto end = std::chrono::steady_clock::now() + patience; !done();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Runs a command line the way the system's list of installed programs runs
// an uninstall command (CreateProcessW with the whole line): its exit code.
std::optional<int> run_command_line(const std::string& command_line) {
  std::wstring line = platform::win32::to_wide(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
    return std::nullopt;
  const platform::win32::UniqueHandle process(started.hProcess);
  const platform::win32::UniqueHandle thread(started.hThread);
  DWORD code = 0;
  if (::WaitForSingleObject(process.get(), 60'000) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(process.get(), &code))
    return std::nullopt;
  return static_cast<int>(code);
}

class WindowsRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!under_wine()) GTEST_SKIP() << "writes the machine's uninstall entry: run under wine only";
    fs::create_directories(launcher);
    for (const fs::path& program : {kBuiltTool, kBuiltPurgewell, kBuiltSelfrenew})
      fs::copy_file(program, launcher / program.filename());
    game_entries[0].content = bytes_of(kBuiltGame);
    archive = test::zip_bytes(game_entries);
    server.serve(test::kArchivePath, {.body = archive});
    serve_game_version(test::expected_tree(game_entries), "1.0.0");
    environment.set("LK_TEST_GAME_REPORT", text::path_to_utf8(report));
    // Long enough to be seen running at the watch's first look, 3 s after the start.
    environment.set("LK_TEST_GAME_RUN_MS", "6000");
  }

  // The game information of `version`, its file list and its files.
  void serve_game_version(const std::map<std::string, std::string>& files, const std::string& version) {
    server.serve(kGameBase + "gameinfo.json",
                 {.body = records::game_info_to_json(test::test_game_info(version))});
    std::string list = R"({"files":[)";
    for (const auto& [path, content] : files) {
      if (list.back() != '[') list += ",";
      list += R"({"path":)" + UninstallerHome::json_string(path) + R"(,"sha256":")" +
              crypto::sha256_hex(content) + R"(","size":)" + std::to_string(content.size()) + "}";
      server.serve(kGameBase + version + "/" + path, {.body = content});
    }
    server.serve(kGameBase + version + "/filelist.json", {.body = list + "]}"});
  }

  Result<HeadlessSession> start_launcher() const {
    return HeadlessSession::start({.program = launcher / kBuiltTool.filename(),
                                   .arguments = {"--cdn-host", server.origin()},
                                   .error_file = home.root() / "launcher-errors.txt"});
  }

  std::string launcher_errors() const { return bytes_of(home.root() / "launcher-errors.txt"); }

  // Calls `command` with `args` and answers its value, or the error text.
  json::Value call(HeadlessSession& session, std::uint64_t id, const std::string& command,
                   const std::string& args = "{}", std::chrono::milliseconds patience = 60s) {
    EXPECT_TRUE(session.send(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + command + R"(","args":)" +
                             args + "}"));
    const std::optional<json::Value> answer = session.wait_for_answer(id, patience);
    if (!answer) return "<no answer> " + launcher_errors();
    if (const json::Value* value = answer->find("value")) return *value;
    return "<error> " + *answer->find("error")->as_string();
  }

  json::Value install(HeadlessSession& session, std::uint64_t id) {
    return call(session, id, "install_game",
                R"({"request":)" + test::install_request_json(folder, test::test_game_info()) + "}");
  }

  std::map<std::string, std::string> installed_tree() const { return test::read_tree(folder); }

  // The value as the registry holds it (not as reg.exe prints it).
  static std::string entry_value(std::string_view name) {
    const std::wstring key = platform::win32::to_wide(kPlainKey.substr(kPlainKey.find('\\') + 1));
    wchar_t data[2048];
    DWORD size = sizeof data;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), platform::win32::to_wide(name).c_str(), RRF_RT_REG_SZ,
                       nullptr, data, &size) != ERROR_SUCCESS)
      return "<no " + std::string(name) + ">";
    return platform::win32::to_utf8(std::wstring(data));
  }

  // Runs the entry's command `value` and waits until it has removed the
  // game: folder, entry and record.
  void uninstall_through_the_entry(std::string_view value) const {
    EXPECT_EQ(run_command_line(entry_value(value)), 0) << entry_value(value);
    EXPECT_TRUE(eventually([&] { return !fs::exists(folder); }, 60s)) << "the game folder stays";
    EXPECT_TRUE(eventually([&] { return !UninstallerHome::key_exists(kPlainKey); }, 10s))
        << "the entry stays";
    EXPECT_TRUE(eventually([&] { return installed_games() == "{}"; }, 10s)) << installed_games();
  }

  // The folder as the box logs it: a JSON string without its quotes.
  std::string folder_json_text() const {
    const std::string text = UninstallerHome::json_string(text::path_to_utf8(folder));
    return text.substr(1, text.size() - 2);
  }

  std::string installed_games() const { return bytes_of(home.data_root() / "installed-games.json"); }

  UninstallerHome home;
  lk::testing::ScopedEnvironment environment;
  test::HttpServer server;
  fs::path launcher = home.root() / text::utf8_to_path("Lärk  Launcher 런처");
  // The uninstaller reads the game folder back from reg.exe's listing, which
  // is in the system's OEM code page: its letters are ones that page holds.
  fs::path folder = home.root() / text::utf8_to_path("Spiele  und Spaß") / text::utf8_to_path("Émberwake");
  fs::path report = home.root() / "game-report.txt";
  std::vector<test::ZipWriterEntry> game_entries = test::game_entries(12, 6'000);
  std::string archive;
};

TEST_F(WindowsRoadTest, InstallVerifyUpdatePlayAndUninstallThroughTheEntry) {
  fs::create_directories(folder);
  ASSERT_TRUE(platform::write_file_atomically(folder / "Game.zip_v1.0.0.partial", archive.substr(0, 5000)));
  Result<HeadlessSession> session = start_launcher();
  ASSERT_TRUE(session) << session.error().chain();

  const json::Value info = call(*session, 1, "fetch_game_info");
  EXPECT_EQ(info, json::parse(records::game_info_to_json(test::test_game_info())).value());
  ASSERT_EQ(install(*session, 2), json::Value("readyToPlay"));
  EXPECT_EQ(server.requests_for(test::kArchivePath).back().header("Range"), "bytes=5000-");
  const std::map<std::string, std::string> expected =
      test::fresh_install_tree(game_entries, test::test_game_info(), launcher);
  EXPECT_EQ(test::tree_difference(installed_tree(), expected), "");

  // The entry in the system's list of installed programs.
  const std::string folder_text = text::path_to_utf8(folder);
  EXPECT_EQ(entry_value("InstallLocation"), folder_text);
  EXPECT_EQ(entry_value("UninstallString"), "\"" + folder_text + "\\uninstall.exe\"");
  EXPECT_EQ(entry_value("QuietUninstallString"), "\"" + folder_text + "\\uninstall.exe\" /S");
  EXPECT_EQ(entry_value("DisplayName"), "Emberwake");
  EXPECT_EQ(entry_value("DisplayVersion"), "1.0.0");

  // Verify and repair: a damaged file and a missing one come back.
  const std::string damaged = "Emberwake_Data/part3.bin";
  const std::string missing = "Emberwake_Data/part4.bin";
  ASSERT_TRUE(platform::write_file_atomically(folder / text::utf8_to_path(damaged), "damaged"));
  fs::remove(folder / text::utf8_to_path(missing));
  EXPECT_EQ(call(*session, 3, "verify_game"), json::Value("readyToPlay"));
  EXPECT_EQ(test::tree_difference(installed_tree(), expected), "");

  // The update to 1.1.0 changes one file and adds one.
  std::map<std::string, std::string> updated = test::expected_tree(game_entries);
  updated[damaged] = "changed in 1.1.0";
  updated["Emberwake_Data/added.bin"] = "added in 1.1.0";
  serve_game_version(updated, "1.1.0");
  EXPECT_EQ(call(*session, 4, "update_game"), json::Value("readyToPlay"));
  // The log already names the data folder the added file lies in.
  updated["uninstall.exe"] = expected.at("uninstall.exe");
  updated["install-log.json"] = expected.at("install-log.json");
  EXPECT_EQ(test::tree_difference(installed_tree(), updated), "");
  EXPECT_NE(installed_games().find("\"installedVersion\": \"1.1.0\""), std::string::npos)
      << installed_games();
  EXPECT_EQ(entry_value("DisplayVersion"), "1.1.0");

  // The game starts in its folder and its end reaches the page.
  EXPECT_EQ(call(*session, 5, "launch_game"), json::Value());
  ASSERT_TRUE(eventually([&] { return fs::exists(report); }, 30s)) << launcher_errors();
  EXPECT_EQ(bytes_of(report),
            "cwd=" + folder_text + "\r\nVANTOR_LAUNCHED_FROM_LAUNCHER=true\r\nMODE=live\r\n");
  EXPECT_EQ(session->wait_for_event("game-ended", 90s), json::Value("readyToPlay"));
  EXPECT_EQ(session->finish(30s), 0) << launcher_errors();

  // The entry's command, confirmed in its box, removes the game and its entry.
  fs::create_directories(home.boxes());
  ASSERT_TRUE(platform::write_file_atomically(home.boxes() / "answers.txt", "yes\nok\n"));
  uninstall_through_the_entry("UninstallString");
  // The last box comes after the records have gone.
  EXPECT_TRUE(eventually(
      [&] {
        return bytes_of(home.boxes() / "boxes.jsonl").find("Emberwake has been removed.") !=
               std::string::npos;
      },
      30s));
  const std::string boxes = bytes_of(home.boxes() / "boxes.jsonl");
  EXPECT_NE(boxes.find(R"("text":"Remove Emberwake from:\n)" + folder_json_text()), std::string::npos)
      << boxes;

  // Installed again, the quiet command removes it without a box. (One test:
  // the machine has one entry of the game.)
  Result<HeadlessSession> again = start_launcher();
  ASSERT_TRUE(again) << again.error().chain();
  ASSERT_EQ(install(*again, 1), json::Value("readyToPlay"));
  EXPECT_EQ(again->finish(30s), 0) << launcher_errors();
  uninstall_through_the_entry("QuietUninstallString");
  EXPECT_EQ(bytes_of(home.boxes() / "boxes.jsonl"), boxes) << "no further box";
}

// The package's launcher program is the test game under the launcher's own
// name: the program that selfrenew starts again reports that it ran.
TEST_F(WindowsRoadTest, TheLauncherUpdatesItselfAndStartsAgain) {
  const std::string new_launcher = bytes_of(kBuiltGame);
  const std::vector<std::uint8_t> zip =
      test::build_zip({{.name = "lk-headless.exe", .content = new_launcher},
                       {.name = "resources/app.dat", .content = "new data"}});
  const std::string package(zip.begin(), zip.end());
  server.serve("/ewake/launcher/live/NewLauncherVer.json",
               {.body = R"({"Version":"2.1.0","Sha256":")" + crypto::sha256_hex(package) + "\"}"});
  server.serve("/ewake/launcher/live/2.1.0/VellumLauncher.zip", {.body = package});
  environment.set("APP_VERSION", "2.0.14");

  Result<HeadlessSession> session = start_launcher();
  ASSERT_TRUE(session) << session.error().chain();
  const json::Value check = call(*session, 1, "check_launcher_update");
  ASSERT_EQ(check.find("updateNeeded") != nullptr ? *check.find("updateNeeded") : json::Value("<none>"),
            json::Value(true))
      << json::to_json(check);
  ASSERT_TRUE(session->send(R"({"id":2,"cmd":"apply_launcher_update","args":{"check":)" +
                            json::to_json(check) + "}}"));
  EXPECT_EQ(session->finish(60s), 0) << launcher_errors();
  const std::optional<json::Value> applied = session->wait_for_answer(2, 0ms);
  ASSERT_TRUE(applied) << launcher_errors();
  EXPECT_EQ(applied->find("ok") != nullptr ? *applied->find("ok") : json::Value(), json::Value(true))
      << json::to_json(*applied);

  ASSERT_TRUE(eventually([&] { return fs::exists(report); }, 60s)) << "the new launcher never started";
  EXPECT_NE(bytes_of(report).find("cwd="), std::string::npos);
  EXPECT_EQ(bytes_of(launcher / "lk-headless.exe"), new_launcher);
  EXPECT_EQ(bytes_of(launcher / "resources" / "app.dat"), "new data");
  EXPECT_EQ(bytes_of(launcher / "selfrenew.exe"), bytes_of(kBuiltSelfrenew))
      << "files the package lacks stay";
}

}  // namespace
}  // namespace lk
