// Drives the lk-headless tool as a real child process: JSON lines in, JSON
// lines out, with its own data folder and environment.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

const fs::path kTool = fs::path(LK_BINARY_DIR) / "tools" / "lk-headless" / "lk-headless";

struct ToolRun {
  int exit_code = -1;
  std::vector<json::Value> lines;
  std::string error_output;

  // The answer line of call `id`.
  const json::Value* answer(std::uint64_t id) const {
    for (const json::Value& line : lines) {
      const json::Value* line_id = line.find("id");
      if (line_id != nullptr && line_id->as_u64() == id) return &line;
    }
    return nullptr;
  }
  json::Value value(std::uint64_t id) const {
    const json::Value* line = answer(id);
    if (line == nullptr || line->find("ok") == nullptr || line->find("ok")->as_bool() != true)
      return "<no value>";
    return *line->find("value");
  }
  std::string error(std::uint64_t id) const {
    const json::Value* line = answer(id);
    const json::Value* text = line != nullptr ? line->find("error") : nullptr;
    return text != nullptr && text->as_string() != nullptr ? *text->as_string() : "<no error>";
  }
  std::vector<json::Value> with_member(std::string_view member) const {
    std::vector<json::Value> found;
    for (const json::Value& line : lines) {
      if (line.find(member) != nullptr) found.push_back(line);
    }
    return found;
  }
};

json::Value parse(std::string_view text) {
  return json::parse(text).value_or(json::Value("<not json>"));
}

class LkHeadlessTest : public testing::Test {
 protected:
  ToolRun run(const std::vector<std::string>& input, std::vector<std::string> arguments = {},
              std::map<std::string, std::string> environment = {}) {
    std::string text;
    for (const std::string& line : input)
      text += line + "\n";
    platform::ProcessOptions options{.program = kTool, .arguments = std::move(arguments)};
    options.input = text;
    for (const char* name : {"APP_MODE", "AUTH_MODE", "SDK_TEST_MODE", "APP_VERSION", "HOMEPAGE_URL",
                             "LK_LAUNCHER_DEBUG", "LARKMOOR_API_BASE_URL", "API_SERVER_URL"}) {
      options.environment.push_back({name, std::nullopt});
    }
    options.environment.push_back({"HOME", home.path().string()});
    options.environment.push_back({"XDG_DATA_HOME", home.path().string()});
    for (auto& [name, value] : environment)
      options.environment.push_back({name, value});
    Result<platform::ProcessOutcome> outcome = platform::run_process(options);
    EXPECT_TRUE(outcome) << outcome.error().chain();
    ToolRun result;
    if (!outcome) return result;
    result.exit_code = outcome->exit_code.value_or(-1);
    result.error_output = outcome->standard_error;
    std::istringstream lines(outcome->standard_output);
    for (std::string line; std::getline(lines, line);)
      result.lines.push_back(parse(line));
    return result;
  }

  fs::path data_dir(const std::string& mode = "") const {
    return mode.empty() ? home.path() / "LKLauncher" : home.path() / "LKLauncher" / mode;
  }
  std::string read(const fs::path& path) const { return platform::read_file(path).value_or("<missing>"); }

  test::TempDir home;
};

TEST_F(LkHeadlessTest, SettingsRoundTripWithTheLanguageForced) {
  const ToolRun result = run({
      R"({"id":1,"cmd":"get_config","args":{}})",
      R"({"id":2,"cmd":"set_config","args":{"config":{"language":"en","autoLogin":true,"autoStart":true,)"
      R"("defaultInstallPath":"D:\\Games","downloadLimitMbps":5,"maxConcurrentDownloads":3,"minimizeToTray":false}}})",
      R"({"id":3,"cmd":"get_config","args":{"unrelated":1}})",
      R"({"id":4,"cmd":"set_config","args":{"config":{"language":"en"}}})",
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.value(1),
            parse(R"({"language":"ko","autoLogin":false,"autoStart":false,"defaultInstallPath":"",)"
                  R"("downloadLimitMbps":0,"maxConcurrentDownloads":1,"minimizeToTray":true})"));
  EXPECT_EQ(result.value(2), json::Value());
  EXPECT_EQ(result.value(3), parse(R"({"language":"ko","autoLogin":true,"autoStart":true,)"
                                   R"("defaultInstallPath":"D:\\Games","downloadLimitMbps":5,)"
                                   R"("maxConcurrentDownloads":3,"minimizeToTray":false})"));
  EXPECT_EQ(result.error(4), "invalid args `config` for command `set_config`: missing field `autoLogin`");
  EXPECT_EQ(read(data_dir() / "launcher-config.json"),
            "{\n  \"language\": \"ko\",\n  \"autoLogin\": true,\n  \"autoStart\": true,\n"
            "  \"defaultInstallPath\": \"D:\\\\Games\",\n  \"downloadLimitMbps\": 5,\n"
            "  \"maxConcurrentDownloads\": 3,\n  \"minimizeToTray\": false\n}");
}

TEST_F(LkHeadlessTest, BuildIdentityModeAndVersionFromTheEnvironment) {
  const ToolRun result = run({R"({"id":1,"cmd":"get_build_identity"})", R"({"id":2,"cmd":"get_app_mode"})",
                              R"({"id":3,"cmd":"get_launcher_version"})"},
                             {"--web-host", "https://web.test/"},
                             {{"APP_MODE", "dev"}, {"AUTH_MODE", " Native "}, {"APP_VERSION", "3.1.0"}});
  EXPECT_EQ(result.value(1), parse(R"({"mode":"dev","authMode":"native","version":"3.1.0",)"
                                   R"("homepageUrl":"https://web.test/projects/emberwake"})"));
  EXPECT_EQ(result.value(2), json::Value("dev"));
  EXPECT_EQ(result.value(3), json::Value("3.1.0"));
  EXPECT_TRUE(fs::is_directory(data_dir("dev")));
}

TEST_F(LkHeadlessTest, DebugSwitchWritesTheMarkerAndLogsTheToggle) {
  const std::string log_path = (data_dir() / "logs" / "launcher-debug.log").string();
  const ToolRun result = run({
      R"({"id":1,"cmd":"get_debug_status"})",
      R"({"id":2,"cmd":"set_debug_enabled","args":{"enabled":true}})",
      R"({"id":3,"cmd":"set_debug_enabled"})",
      R"({"id":4,"cmd":"set_debug_enabled","args":{"enabled":"false"}})",
  });
  EXPECT_EQ(result.value(1), parse(R"({"enabled":false,"logPath":")" + log_path + R"(","mode":"live"})"));
  EXPECT_EQ(result.value(2), parse(R"({"enabled":true,"logPath":")" + log_path + R"(","mode":"live"})"));
  EXPECT_EQ(result.error(3),
            "invalid args `enabled` for command `set_debug_enabled`: command set_debug_enabled missing "
            "required key "
            "enabled");
  EXPECT_EQ(
      result.error(4),
      "invalid args `enabled` for command `set_debug_enabled`: invalid type: string \"false\", expected a "
      "boolean");
  EXPECT_EQ(read(data_dir() / ".debug-enabled"), "enabled");
  EXPECT_NE(read(log_path).find("] [debug.toggle] enabled=true\n"), std::string::npos);

  const ToolRun off = run({R"({"id":1,"cmd":"set_debug_enabled","args":{"enabled":false}})"}, {},
                          {{"LK_LAUNCHER_DEBUG", "1"}});
  EXPECT_EQ(off.value(1), parse(R"({"enabled":true,"logPath":")" + log_path + R"(","mode":"live"})"));
  EXPECT_FALSE(fs::exists(data_dir() / ".debug-enabled"));
  EXPECT_NE(read(log_path).find("] [debug.toggle] enabled=false\n"), std::string::npos);
}

TEST_F(LkHeadlessTest, SignInLinkFromTheStartArgumentsWaitsForThePage) {
  const ToolRun result =
      run({R"({"id":1,"cmd":"has_pending_web_auth"})", R"({"id":2,"cmd":"consume_pending_web_auth"})",
           R"({"id":3,"cmd":"consume_pending_web_auth"})", R"({"id":4,"cmd":"get_session"})",
           R"({"id":5,"cmd":"get_operation_state"})"},
          {"--", "--lk-debug", "lklauncher://test-auth?version=1&code=Ab_9-z&launch=quenby",
           "lklauncher://auth?version=1&code=second"});
  EXPECT_EQ(result.value(1), json::Value(true));
  EXPECT_EQ(result.value(2), parse(R"({"code":"Ab_9-z","isTest":true,"provider":"quenby"})"));
  EXPECT_EQ(result.value(3), json::Value());
  EXPECT_EQ(result.value(4), json::Value());
  EXPECT_EQ(result.value(5).find("phase")->as_string() != nullptr, true);
  EXPECT_EQ(*result.value(5).find("phase")->as_string(), "idle");
  const std::vector<json::Value> events = result.with_member("event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], parse(R"({"event":"web-auth-received","payload":true})"));
  const std::string log = read(data_dir() / "logs" / "launcher-debug.log");
  EXPECT_NE(log.find("] [app.start] mode=live, auth_mode=web-sso, version=2.0.14, data_dir="),
            std::string::npos);
  EXPECT_EQ(log.find("Ab_9-z"), std::string::npos) << "no ticket code in the log";
}

TEST_F(LkHeadlessTest, BadLinksAreReportedAndKeepTheEarlierRequest) {
  const ToolRun result =
      run({R"({"second_instance":{"args":["lklauncher","lklauncher://auth?version=2&code=x"],"cwd":"/"}})",
           R"({"id":1,"cmd":"consume_pending_web_auth"})"},
          {"--", "--lk-debug", "lklauncher://auth?version=1&code=first"});
  const std::vector<json::Value> events = result.with_member("event");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], parse(R"({"event":"web-auth-received","payload":true})"));
  EXPECT_EQ(events[1], parse(R"({"event":"web-auth-error","payload":"unsupported auth uri version"})"));
  EXPECT_EQ(result.value(1), parse(R"({"code":"first","isTest":false,"provider":"larkmoor"})"));
  EXPECT_NE(read(data_dir() / "logs" / "launcher-debug.log")
                .find("] [web_auth.parse_error] unsupported auth uri version\n"),
            std::string::npos);
}

TEST_F(LkHeadlessTest, NativeModeRefusesLinks) {
  const ToolRun result = run({R"({"id":1,"cmd":"has_pending_web_auth"})"},
                             {"--", "lklauncher://auth?version=1&code=x"}, {{"AUTH_MODE", "native"}});
  EXPECT_EQ(result.value(1), json::Value(false));
  const std::vector<json::Value> events = result.with_member("event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0],
            parse(R"({"event":"web-auth-error","payload":"web auth uri is disabled in native auth mode"})"));
}

TEST_F(LkHeadlessTest, UnknownCommandsAreNotFound) {
  const ToolRun result = run({R"({"id":1,"cmd":"get_config "})", R"({"id":2,"cmd":"no_such_command"})"});
  EXPECT_EQ(result.error(1), "Command get_config  not found");
  EXPECT_EQ(result.error(2), "Command no_such_command not found");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(LkHeadlessTest, WindowControlAndTheFolderPicker) {
  fs::create_directories(data_dir());
  std::ofstream(data_dir() / "launcher-config.json") << "{\"language\":";  // unreadable settings
  const ToolRun result =
      run({R"({"id":1,"cmd":"window_control","args":{"action":"Minimize"}})",
           R"({"id":2,"cmd":"window_control","args":{"action":"maximize"}})",
           R"({"id":3,"cmd":"window_control","args":{"action":"close"}})",
           R"({"id":4,"cmd":"choose_install_path"})", R"({"id":5,"cmd":"window_control"})"},
          {"--pick-folder", "/games/picked"});
  EXPECT_EQ(result.error(1), "unknown window action: Minimize");
  EXPECT_EQ(result.value(2), json::Value());
  EXPECT_EQ(result.value(3), json::Value()) << "the close button works with unreadable settings";
  EXPECT_EQ(result.value(4), json::Value("/games/picked"));
  EXPECT_EQ(result.error(5),
            "invalid args `action` for command `window_control`: command window_control missing required key "
            "action");
  std::vector<std::string> requests;
  for (const json::Value& line : result.with_member("host"))
    requests.push_back(*line.find("host")->as_string());
  EXPECT_NE(std::find(requests.begin(), requests.end(), "hide"), requests.end());
  EXPECT_EQ(std::find(requests.begin(), requests.end(), "close"), requests.end());
}

TEST_F(LkHeadlessTest, CloseWithoutTrayEndsTheApplication) {
  const ToolRun result =
      run({R"({"id":1,"cmd":"set_config","args":{"config":{"language":"ko","autoLogin":false,)"
           R"("autoStart":false,"defaultInstallPath":"","downloadLimitMbps":0,)"
           R"("maxConcurrentDownloads":1,"minimizeToTray":false}}})",
           R"({"id":2,"cmd":"window_control","args":{"action":"close"}})"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(result.with_member("host").empty());
  bool closed = false;
  for (const json::Value& line : result.with_member("host"))
    closed = closed || *line.find("host")->as_string() == "close";
  EXPECT_TRUE(closed);
}

TEST_F(LkHeadlessTest, TrayQuitEndsWithCodeZero) {
  const ToolRun result = run({R"({"tray":"quit"})"});
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(LkHeadlessTest, HomepageContentFromTheWebHost) {
  test::HttpServer server;
  test::Route projects;
  projects.body = R"([{"name":"emberwake","id":5}])";
  server.serve("/api/projects", projects);
  const ToolRun result = run({R"({"id":1,"cmd":"fetch_homepage_content","args":{"gameId":" EMBERWAKE "}})",
                              R"({"id":2,"cmd":"fetch_homepage_content","args":{"gameId":7}})"},
                             {"--web-host", server.origin()});
  const json::Value content = result.value(1);
  ASSERT_NE(content.find("homepageUrl"), nullptr) << result.error(1);
  EXPECT_EQ(*content.find("homepageUrl")->as_string(), server.origin() + "/projects/emberwake");
  EXPECT_EQ(content.find("projectId")->as_u64(), 5u);
  EXPECT_EQ(result.error(2),
            "invalid args `gameId` for command `fetch_homepage_content`: invalid type: integer `7`, expected "
            "a string");
}

TEST_F(LkHeadlessTest, UnsafeModeIsAFatalStart) {
  for (const std::string& mode : std::vector<std::string>{"..", "a/b", "x:y", "tab\tmode"}) {
    const ToolRun result = run({R"({"id":1,"cmd":"get_config"})"}, {}, {{"APP_MODE", mode}});
    EXPECT_EQ(result.exit_code, 101) << mode;
    EXPECT_NE(result.error_output.find("invalid APP_MODE"), std::string::npos) << result.error_output;
    EXPECT_EQ(result.answer(1), nullptr) << mode;
  }
}

}  // namespace
}  // namespace lk
