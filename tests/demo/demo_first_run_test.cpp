// The newcomer's first run, end to end with real programs: the demo content
// server, the launcher core on the headless host (lk-headless) with the demo
// login bridge beside it, and the demo game it installs. The test signs in,
// reads the home screen's content, installs the game with progress, repairs
// it, plays it (the launcher starts it and sees it end) and uninstalls it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "line_child.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// LK_BINARY_DIR is set by the build. The programs below are run from that folder, so they must be
// built before this test runs.
const fs::path kBuild(LK_BINARY_DIR);
const fs::path kServer = kBuild / "tools/demo-server/lk-demo-server";
const fs::path kHeadless = kBuild / "tools/lk-headless/lk-headless";
const fs::path kBridge = kBuild / "tools/demo-bridge/vantorsdk-bridge";
const fs::path kGameProgram = kBuild / "tools/demo-game/lk-demo-game";

constexpr auto kStartLimit = 60s;
constexpr const char* kWelcomeFile = "Emberwake_Data/StreamingAssets/welcome.txt";
// The limit applies to each line read, not to a whole call: a long install stays within it as long
// as progress lines keep coming.
constexpr auto kCallLimit = 120s;

// A line that is not JSON becomes a string holding that line, so it shows up in the failure
// message instead of ending the test.
json::Value parsed(const std::string& line) {
  return json::parse(line).value_or(json::Value("<not json: " + line + ">"));
}

// Takes the result of find directly: a missing member and one that is not a string both give a
// marker text, which then fails the comparison readably.
std::string text_of(const json::Value* value) {
  return value != nullptr && value->as_string() != nullptr ? *value->as_string() : "<no text>";
}

class DemoFirstRunTest : public testing::Test {
 protected:
  void SetUp() override {
    m_server = std::make_unique<test::LineChild>(test::LineChild::Options{
        .program = kServer, .arguments = {"--filler-mb", "3"}, .environment = {}, .error_file = {}});
    ASSERT_TRUE(m_server->started());
    const std::optional<std::string> ready = m_server->read_line(kStartLimit);
    ASSERT_TRUE(ready) << "the demo server did not announce its address";
    m_origin = text_of(parsed(*ready).find("origin"));
    ASSERT_EQ(m_origin.rfind("http://127.0.0.1:", 0), 0U) << *ready;

    // The launcher looks for the bridge and the SDK library beside itself.
    const fs::path launcher_folder = m_home.path() / "launcher";
    fs::create_directories(launcher_folder);
    fs::copy_file(kBridge, launcher_folder / "vantorsdk-bridge");
    ASSERT_TRUE(platform::write_file_atomically(launcher_folder / "VantorSDK.dll", "stand-in"));

    std::vector<std::pair<std::string, std::optional<std::string>>> environment{
        {"HOME", m_home.path().string()}, {"XDG_DATA_HOME", m_home.path().string()}, {"AUTH_MODE", "native"}};
    for (const char* name : {"APP_MODE", "SDK_TEST_MODE", "APP_VERSION", "HOMEPAGE_URL", "LK_LAUNCHER_DEBUG",
                             "LARKMOOR_API_BASE_URL", "API_SERVER_URL"})
      environment.emplace_back(name, std::nullopt);
    m_launcher = std::make_unique<test::LineChild>(test::LineChild::Options{
        .program = kHeadless,
        .arguments = {"--cdn-host", m_origin, "--web-host", m_origin, "--portal-host", m_origin,
                      "--launcher-dir", launcher_folder.string()},
        .environment = environment,
        .error_file = error_file()});
    ASSERT_TRUE(m_launcher->started());
  }

  // A normal run writes no toolkit warnings: the launcher's standard error,
  // which the bridge and the game it starts share, holds no GLib, GTK or
  // WebKit warning or critical message.
  void TearDown() override {
    m_launcher.reset();
    std::ifstream errors(error_file());
    std::string line;
    while (std::getline(errors, line)) {
      EXPECT_EQ(line.find("CRITICAL **"), std::string::npos) << line;
      EXPECT_EQ(line.find("WARNING **"), std::string::npos) << line;
    }
  }

  fs::path error_file() const { return m_home.path() / "launcher-errors.txt"; }

  // Sends one call and collects every line up to its answer: the answer's
  // value on success, the error text otherwise.
  struct Answer {
    // Stays false when no answer came, so a caller that checks ok first also notices a time-out or
    // an ended launcher.
    bool ok = false;
    json::Value value;
    std::string error;
  };
  Answer call(const std::string& command, const json::Value& args) {
    // Each request gets a fresh number, starting at 1, by which its answer is told from other
    // lines.
    const std::uint64_t id = ++m_last_id;
    json::Value line = json::Value::Object{};
    line["id"] = id;
    line["cmd"] = command;
    line["args"] = args;
    m_launcher->write_line(json::to_json(line));
    for (;;) {
      const std::optional<std::string> text = m_launcher->read_line(kCallLimit);
      if (!text) {
        ADD_FAILURE() << command << ": no answer";
        return {};
      }
      json::Value received = parsed(*text);
      const json::Value* answer_id = received.find("id");
      // Events have no matching id and may come before the answer. They are stored rather than
      // dropped: the progress of install_game arrives while this loop waits and is examined after
      // the call returns.
      if (answer_id == nullptr || answer_id->as_u64() != id) {
        m_other_lines.push_back(std::move(received));
        continue;
      }
      const json::Value* ok = received.find("ok");
      Answer answer;
      // Only a literal true counts; a missing or non-boolean member is a failure.
      answer.ok = ok != nullptr && ok->as_bool() == true;
      if (const json::Value* value = received.find("value")) answer.value = *value;
      answer.error = text_of(received.find("error"));
      return answer;
    }
  }

  // Gives the payloads in order of arrival and removes nothing, so the same events can be asked
  // for again.
  std::vector<json::Value> events_named(std::string_view name) const {
    std::vector<json::Value> found;
    for (const json::Value& line : m_other_lines) {
      if (text_of(line.find("event")) == name) found.push_back(*line.find("payload"));
    }
    return found;
  }

  std::string state() {
    const Answer answer = call("check_game_state", json::Value::Object{});
    EXPECT_TRUE(answer.ok) << answer.error;
    return text_of(&answer.value);
  }

  // True once the event has come, among the lines read so far or later ones.
  bool wait_for_event(std::string_view name) {
    for (;;) {
      if (!events_named(name).empty()) return true;
      const std::optional<std::string> text = m_launcher->read_line(kCallLimit);
      if (!text) return false;
      m_other_lines.push_back(parsed(*text));
    }
  }

  // The id of a running process of that program file, when there is one.
  static std::optional<int> process_running(const fs::path& program) {
    std::error_code failure;
    const fs::path wanted = fs::canonical(program, failure);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", failure)) {
      const std::string name = entry.path().filename().string();
      // Only folders with all-digit names are processes; /proc holds other entries too.
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      // Reading by error code rather than exception matters here, as a process may end during the
      // scan or belong to another user.
      std::error_code unreadable;
      if (fs::read_symlink(entry.path() / "exe", unreadable) == wanted) return std::stoi(name);
    }
    return std::nullopt;
  }

  // The launcher expects the fields one level down, under "request".
  static json::Value login_request(const std::string& password) {
    json::Value request = json::Value::Object{};
    request["id"] = "demo";
    request["loginPlatform"] = 3;
    request["password"] = password;
    request["autoLogin"] = false;
    json::Value args = json::Value::Object{};
    args["request"] = request;
    return args;
  }

  // Declared before the two children and so destroyed after them: the folder is removed only once
  // both programs have been ended.
  test::TempDir m_home;
  std::unique_ptr<test::LineChild> m_server;
  std::unique_ptr<test::LineChild> m_launcher;
  std::string m_origin;
  std::uint64_t m_last_id = 0;
  std::vector<json::Value> m_other_lines;
};

TEST_F(DemoFirstRunTest, SignsInOnlyWithTheDemoAccount) {
  const Answer refused = call("auth_login", login_request("not the password"));
  // A refused sign-in is still an answered call: ok is true at the outer level, and the refusal is
  // in the value's success member.
  ASSERT_TRUE(refused.ok) << refused.error;
  EXPECT_EQ(refused.value.find("success")->as_bool(), false);
  EXPECT_NE(text_of(refused.value.find("error")).find("demo / emberwake"), std::string::npos);

  const Answer signed_in = call("auth_login", login_request("emberwake"));
  ASSERT_TRUE(signed_in.ok) << signed_in.error;
  EXPECT_EQ(signed_in.value.find("success")->as_bool(), true);
  EXPECT_EQ(text_of(signed_in.value.find("userId")), "demo");
  EXPECT_EQ(text_of(signed_in.value.find("displayName")), "Demo Player");

  // Asked separately to show that the launcher itself keeps the signed-in user, beyond the answer
  // it gave to the login.
  const Answer session = call("get_session", json::Value::Object{});
  ASSERT_TRUE(session.ok) << session.error;
  EXPECT_EQ(text_of(session.value.find("userId")), "demo");
}

TEST_F(DemoFirstRunTest, HomeScreenShowsTheDemoNews) {
  json::Value args = json::Value::Object{};
  args["gameId"] = "emberwake";
  const Answer content = call("fetch_homepage_content", args);
  ASSERT_TRUE(content.ok) << content.error;
  // The error member is present even on success, where it is null.
  EXPECT_TRUE(content.value.find("error")->is_null()) << json::to_json(content.value);
  EXPECT_EQ(content.value.find("projectId")->as_u64(), 7U);
  ASSERT_EQ(content.value.find("banners")->as_array()->size(), 3U);
  // The image address must be absolute and lead back to this test's server.
  EXPECT_EQ(text_of(content.value.find("banners")->as_array()->at(0).find("imageUrl")),
            m_origin + "/demo/art/banner_1.png");
  // Each list holds its own category's posts, found through the menu tree.
  const std::vector<std::pair<std::string, std::string>> first_posts{
      {"notices", "Welcome to the Emberwake demo"},
      {"updates", "Update 1.0.0: the Ashen Coast"},
      {"championships", "Ember Cup season 3 sign-ups"}};
  for (const auto& [list, title] : first_posts) {
    const json::Value::Array* posts = content.value.find(list)->as_array();
    ASSERT_TRUE(posts != nullptr && !posts->empty()) << list;
    EXPECT_EQ(text_of(posts->at(0).find("title")), title) << list;
  }
}

TEST_F(DemoFirstRunTest, InstallsRepairsPlaysAndUninstallsTheDemoGame) {
  ASSERT_TRUE(call("auth_login", login_request("emberwake")).ok);
  const Answer info = call("fetch_game_info", json::Value::Object{});
  ASSERT_TRUE(info.ok) << info.error;
  EXPECT_EQ(text_of(info.value.find("gameTitle")), "Emberwake (demo)");
  EXPECT_EQ(text_of(info.value.find("executableName")), "Emberwake.exe");
  EXPECT_EQ(state(), "notInstalled");

  const fs::path install_folder = m_home.path() / "Games" / "Emberwake";
  json::Value request = json::Value::Object{};
  request["installPath"] = install_folder.string();
  // The game information goes back exactly as fetch_game_info returned it.
  request["gameInfo"] = info.value;
  json::Value args = json::Value::Object{};
  args["request"] = request;
  const Answer installed = call("install_game", args);
  ASSERT_TRUE(installed.ok) << installed.error;
  EXPECT_EQ(text_of(&installed.value), "readyToPlay");
  // The progress events were gathered while install_game was waiting for its answer. One event in
  // the downloading phase is enough, since how many arrive depends on timing.
  bool downloading_seen = false;
  for (const json::Value& progress : events_named("operation-state-update"))
    downloading_seen = downloading_seen || text_of(progress.find("phase")) == "downloading";
  EXPECT_TRUE(downloading_seen);
  EXPECT_EQ(events_named("operation-complete").size(), 1U);
  // The downloaded archive must not stay behind in the install folder.
  EXPECT_FALSE(fs::exists(install_folder / "Emberwake-demo.zip"));
  // Despite its .exe name the installed program is the demo game from this build, byte for byte,
  // which is why it can be started below.
  EXPECT_EQ(platform::read_file(install_folder / "Emberwake.exe").value_or("<unreadable>"),
            platform::read_file(kGameProgram).value_or("<unreadable>"));

  // A damaged program and a lost data file come back from the server's copies.
  const std::string welcome = platform::read_file(install_folder / kWelcomeFile).value_or("");
  // Needed for the comparison after the repair: with an empty text here, a file still missing
  // would read as "" and pass.
  ASSERT_FALSE(welcome.empty());
  // Two kinds of damage at once: a file with wrong content and a file that is gone.
  std::ofstream(install_folder / "Emberwake.exe", std::ios::binary | std::ios::trunc) << "damaged";
  fs::remove(install_folder / kWelcomeFile);
  const Answer verified = call("verify_game", json::Value::Object{});
  ASSERT_TRUE(verified.ok) << verified.error;
  EXPECT_EQ(text_of(&verified.value), "readyToPlay");
  // Only the data file is compared here. The repaired program is proved by the launch that
  // follows, which could not succeed with the text "damaged".
  EXPECT_EQ(platform::read_file(install_folder / kWelcomeFile).value_or(""), welcome);

  // The launcher starts the installed program, watches it, and sees it end.
  const Answer launched = call("launch_game", json::Value::Object{});
  ASSERT_TRUE(launched.ok) << launched.error;
  // Looked up once, without retrying: the process has to exist by the time launch_game has
  // answered.
  const std::optional<int> game = process_running(install_folder / "Emberwake.exe");
  ASSERT_TRUE(game) << "the installed game is not running";
  const std::string environment =
      platform::read_file("/proc/" + std::to_string(*game) + "/environ").value_or("");
  // Entries in environ end with a NUL, so including it requires the value to end right after
  // "live".
  EXPECT_NE(environment.find(std::string("MODE=live") + '\0'), std::string::npos);
  EXPECT_NE(environment.find("VANTOR_LAUNCHED_FROM_LAUNCHER="), std::string::npos);
  // The signal goes to the game directly, not through the launcher, so the event can only come
  // from the launcher watching the process.
  kill(*game, SIGTERM);
  EXPECT_TRUE(wait_for_event("game-ended")) << "the launcher did not see the game end";

  const Answer uninstalled = call("uninstall_game", json::Value::Object{});
  ASSERT_TRUE(uninstalled.ok) << uninstalled.error;
  EXPECT_FALSE(fs::exists(install_folder / "Emberwake.exe"));
  // The state is the same as before the install, so the launcher no longer counts the game as
  // present.
  EXPECT_EQ(state(), "notInstalled");
}

}  // namespace
}  // namespace lk
