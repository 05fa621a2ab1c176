// Drives the lk-headless tool as a real child process: JSON lines in, JSON
// lines out, with its own data folder and environment.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "json/value.h"
#include "json/writer.h"
#include "platform/files.h"
#include "support/headless_tool.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

using test::HeadlessRun;
using test::parse_json;

// Gives each test its own home folder and runs the tool in it. GoogleTest makes a new fixture
// object per test, so nothing carries over between tests, while several runs inside one test share
// the folder and see each other's files.
class LkHeadlessTest : public testing::Test {
 protected:
  // Each call is a complete run of the tool with all of `input`; the files can be inspected once
  // it returns. A failed start is reported with EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  HeadlessRun run(const std::vector<std::string>& input, std::vector<std::string> arguments = {},
                  const std::map<std::string, std::string>& environment = {}) {
    HeadlessRun result = test::run_headless(home.path(), input, std::move(arguments), environment);
    EXPECT_TRUE(result.started) << result.error_output;
    return result;
  }

  // The live mode keeps its files directly in LKLauncher; another mode gets a subfolder of its
  // name, such as LKLauncher/dev.
  fs::path data_dir(const std::string& mode = "") const {
    return mode.empty() ? home.path() / "LKLauncher" : home.path() / "LKLauncher" / mode;
  }
  // The placeholder makes an absent file visible in a failed comparison. A check that some text is
  // not in the file would pass on it, so such a check needs a second one that proves the file was
  // read.
  std::string read(const fs::path& path) const { return platform::read_file(path).value_or("<missing>"); }

  test::TempDir home;
};

// Asks for "en" and expects "ko" both in the next answer and on disk, while the other settings are
// kept as sent.
TEST_F(LkHeadlessTest, SettingsRoundTripWithTheLanguageForced) {
  const HeadlessRun result = run({
      R"({"id":1,"cmd":"get_config","args":{}})",
      R"({"id":2,"cmd":"set_config","args":{"config":{"language":"en","autoLogin":true,"autoStart":true,)"
      R"("defaultInstallPath":"D:\\Games","downloadLimitMbps":5,"maxConcurrentDownloads":3,"minimizeToTray":false}}})",
      R"({"id":3,"cmd":"get_config","args":{"unrelated":1}})",
      R"({"id":4,"cmd":"set_config","args":{"config":{"language":"en"}}})",
  });
  EXPECT_EQ(result.exit_code, 0);
  // No settings file exists yet, so these are the defaults.
  EXPECT_EQ(result.value(1),
            parse_json(R"({"language":"ko","autoLogin":false,"autoStart":false,"defaultInstallPath":"",)"
                       R"("downloadLimitMbps":0,"maxConcurrentDownloads":1,"minimizeToTray":true})"));
  EXPECT_EQ(result.value(2), json::Value());
  EXPECT_EQ(result.value(3), parse_json(R"({"language":"ko","autoLogin":true,"autoStart":true,)"
                                        R"("defaultInstallPath":"D:\\Games","downloadLimitMbps":5,)"
                                        R"("maxConcurrentDownloads":3,"minimizeToTray":false})"));
  // A partial config is refused as a whole instead of being merged; the error names the first
  // absent field after the language.
  EXPECT_EQ(result.error(4), "invalid args `config` for command `set_config`: missing field `autoLogin`");
  // Read after all four requests, so it also shows that the refused one left the file alone. The
  // comparison is exact: field order, two-space indent and no newline at the end.
  EXPECT_EQ(read(data_dir() / "launcher-config.json"),
            "{\n  \"language\": \"ko\",\n  \"autoLogin\": true,\n  \"autoStart\": true,\n"
            "  \"defaultInstallPath\": \"D:\\\\Games\",\n  \"downloadLimitMbps\": 5,\n"
            "  \"maxConcurrentDownloads\": 3,\n  \"minimizeToTray\": false\n}");
}

TEST_F(LkHeadlessTest, BuildIdentityModeAndVersionFromTheEnvironment) {
  const HeadlessRun result =
      run({R"({"id":1,"cmd":"get_build_identity"})", R"({"id":2,"cmd":"get_app_mode"})",
           R"({"id":3,"cmd":"get_launcher_version"})"},
          {"--web-host", "https://web.test/"},
          {{"APP_MODE", "dev"}, {"AUTH_MODE", " Native "}, {"APP_VERSION", "3.1.0"}});
  // " Native " is expected trimmed and in lower case, and the slash that ends the web host must
  // not be doubled in the homepage address.
  EXPECT_EQ(result.value(1), parse_json(R"({"mode":"dev","authMode":"native","version":"3.1.0",)"
                                        R"("homepageUrl":"https://web.test/projects/emberwake"})"));
  EXPECT_EQ(result.value(2), json::Value("dev"));
  EXPECT_EQ(result.value(3), json::Value("3.1.0"));
  // None of the three commands stores anything, yet the mode's data folder must exist after the
  // run.
  EXPECT_TRUE(fs::is_directory(data_dir("dev")));
}

TEST_F(LkHeadlessTest, DebugSwitchWritesTheMarkerAndLogsTheToggle) {
  const std::string log_path = (data_dir() / "logs" / "launcher-debug.log").string();
  const HeadlessRun result = run({
      R"({"id":1,"cmd":"get_debug_status"})",
      R"({"id":2,"cmd":"set_debug_enabled","args":{"enabled":true}})",
      R"({"id":3,"cmd":"set_debug_enabled"})",
      R"({"id":4,"cmd":"set_debug_enabled","args":{"enabled":"false"}})",
  });
  EXPECT_EQ(result.value(1),
            parse_json(R"({"enabled":false,"logPath":")" + log_path + R"(","mode":"live"})"));
  EXPECT_EQ(result.value(2), parse_json(R"({"enabled":true,"logPath":")" + log_path + R"(","mode":"live"})"));
  // Neither a call without arguments nor the string "false" in place of a boolean may switch
  // anything; the marker checked below still says "enabled".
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

  // A second run in the same folder, so the marker from the first is present. The environment
  // variable outranks the command: the marker is removed and the switch logged, but the status
  // stays enabled.
  const HeadlessRun off = run({R"({"id":1,"cmd":"set_debug_enabled","args":{"enabled":false}})"}, {},
                              {{"LK_LAUNCHER_DEBUG", "1"}});
  EXPECT_EQ(off.value(1), parse_json(R"({"enabled":true,"logPath":")" + log_path + R"(","mode":"live"})"));
  EXPECT_FALSE(fs::exists(data_dir() / ".debug-enabled"));
  EXPECT_NE(read(log_path).find("] [debug.toggle] enabled=false\n"), std::string::npos);
}

// Passes two links at the start. The first one is held for the page and handed out once; the
// second request for it gets an empty value. The other link raises no event of its own.
TEST_F(LkHeadlessTest, SignInLinkFromTheStartArgumentsWaitsForThePage) {
  const HeadlessRun result =
      run({R"({"id":1,"cmd":"has_pending_web_auth"})", R"({"id":2,"cmd":"consume_pending_web_auth"})",
           R"({"id":3,"cmd":"consume_pending_web_auth"})", R"({"id":4,"cmd":"get_session"})",
           R"({"id":5,"cmd":"get_operation_state"})"},
          {"--", "--lk-debug", "lklauncher://test-auth?version=1&code=Ab_9-z&launch=quenby",
           "lklauncher://auth?version=1&code=second"});
  EXPECT_EQ(result.value(1), json::Value(true));
  // The test-auth address sets isTest, and the provider comes from the `launch` parameter; the
  // next test shows the provider given without that parameter.
  EXPECT_EQ(result.value(2), parse_json(R"({"code":"Ab_9-z","isTest":true,"provider":"quenby"})"));
  EXPECT_EQ(result.value(3), json::Value());
  EXPECT_EQ(result.value(4), json::Value());
  EXPECT_EQ(result.value(5).find("phase")->as_string() != nullptr, true);
  EXPECT_EQ(*result.value(5).find("phase")->as_string(), "idle");
  const std::vector<json::Value> events = result.with_member("event");
  // Stops here on a wrong count, because the next line indexes the list.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], parse_json(R"({"event":"web-auth-received","payload":true})"));
  const std::string log = read(data_dir() / "logs" / "launcher-debug.log");
  // Also proves that the log was written; without it the search below for the sign-in code would
  // pass on an absent file.
  EXPECT_NE(log.find("] [app.start] mode=live, auth_mode=web-sso, version=2.0.14, data_dir="),
            std::string::npos);
  EXPECT_EQ(log.find("Ab_9-z"), std::string::npos) << "no ticket code in the log";
}

// A second start hands over its arguments through an input line, program name first. Its link has
// an unsupported version, so it must raise an error event and leave the link from the first start
// pending.
TEST_F(LkHeadlessTest, BadLinksAreReportedAndKeepTheEarlierRequest) {
  const HeadlessRun result =
      run({R"({"second_instance":{"args":["lklauncher","lklauncher://auth?version=2&code=x"],"cwd":"/"}})",
           R"({"id":1,"cmd":"consume_pending_web_auth"})"},
          {"--", "--lk-debug", "lklauncher://auth?version=1&code=first"});
  const std::vector<json::Value> events = result.with_member("event");
  // The order counts: the start link is announced before the input line is handled.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], parse_json(R"({"event":"web-auth-received","payload":true})"));
  EXPECT_EQ(events[1], parse_json(R"({"event":"web-auth-error","payload":"unsupported auth uri version"})"));
  EXPECT_EQ(result.value(1), parse_json(R"({"code":"first","isTest":false,"provider":"larkmoor"})"));
  EXPECT_NE(read(data_dir() / "logs" / "launcher-debug.log")
                .find("] [web_auth.parse_error] unsupported auth uri version\n"),
            std::string::npos);
}

// The link is well formed, so the refusal comes from the mode alone: nothing is left pending and
// the page receives an error event.
TEST_F(LkHeadlessTest, NativeModeRefusesLinks) {
  const HeadlessRun result = run({R"({"id":1,"cmd":"has_pending_web_auth"})"},
                                 {"--", "lklauncher://auth?version=1&code=x"}, {{"AUTH_MODE", "native"}});
  EXPECT_EQ(result.value(1), json::Value(false));
  const std::vector<json::Value> events = result.with_member("event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(
      events[0],
      parse_json(R"({"event":"web-auth-error","payload":"web auth uri is disabled in native auth mode"})"));
}

TEST_F(LkHeadlessTest, UnknownCommandsAreNotFound) {
  // Names are matched exactly: the space after get_config makes it a different command, and the
  // message repeats it, hence the two spaces. Failed commands do not change the exit code.
  const HeadlessRun result = run({R"({"id":1,"cmd":"get_config "})", R"({"id":2,"cmd":"no_such_command"})"});
  EXPECT_EQ(result.error(1), "Command get_config  not found");
  EXPECT_EQ(result.error(2), "Command no_such_command not found");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(LkHeadlessTest, WindowControlAndTheFolderPicker) {
  // The tool has not run yet, so the folder must be made first; an ofstream does not create it.
  fs::create_directories(data_dir());
  // The temporary stream closes at the end of this statement, so the broken text is on disk before
  // the tool starts.
  std::ofstream(data_dir() / "launcher-config.json") << "{\"language\":";  // unreadable settings
  // Debug logging is turned on through the environment because the test reads the log at the end.
  const HeadlessRun result =
      run({R"({"id":1,"cmd":"window_control","args":{"action":"Minimize"}})",
           R"({"id":2,"cmd":"window_control","args":{"action":"maximize"}})",
           R"({"id":3,"cmd":"window_control","args":{"action":"close"}})",
           R"({"id":4,"cmd":"choose_install_path"})", R"({"id":5,"cmd":"window_control"})"},
          {"--pick-folder", "/games/picked"}, {{"LK_LAUNCHER_DEBUG", "1"}});
  // Action names are case-sensitive.
  EXPECT_EQ(result.error(1), "unknown window action: Minimize");
  EXPECT_EQ(result.value(2), json::Value());
  EXPECT_EQ(result.value(3), json::Value()) << "the close button works with unreadable settings";
  // --pick-folder supplies the folder that the picker answers with.
  EXPECT_EQ(result.value(4), json::Value("/games/picked"));
  EXPECT_EQ(result.error(5),
            "invalid args `action` for command `window_control`: command window_control missing required key "
            "action");
  // Collects what the tool asked of its host window. With unreadable settings the defaults apply,
  // and minimizeToTray is true there, so closing must ask for "hide" and not for "close".
  std::vector<std::string> requests;
  for (const json::Value& line : result.with_member("host"))
    requests.push_back(*line.find("host")->as_string());
  EXPECT_NE(std::find(requests.begin(), requests.end(), "hide"), requests.end());
  EXPECT_EQ(std::find(requests.begin(), requests.end(), "close"), requests.end());
  EXPECT_NE(read(data_dir() / "logs" / "launcher-debug.log")
                .find("] [window.close.settings_error] using the default settings for close: "),
            std::string::npos)
      << "the fallback is logged";
}

TEST_F(LkHeadlessTest, TheFolderPickerOpensOnTheCurrentFolderOrTheNearestAboveIt) {
  const fs::path games = home.path() / "Games";
  fs::create_directories(games / "Emberwake");
  const std::string games_text = text::path_to_utf8(games);
  const std::string installed_text = text::path_to_utf8(games / "Emberwake");
  auto picker_call = [](int id, const std::string& args) {
    return R"({"id":)" + std::to_string(id) + R"(,"cmd":"choose_install_path","args":)" + args + "}";
  };
  auto quoted = [](const std::string& text) { return json::to_json(json::Value(text)); };
  auto picker_requests = [](const HeadlessRun& result) {
    std::vector<json::Value> found;
    for (const json::Value& line : result.with_member("host")) {
      if (*line.find("host")->as_string() == "pick_folder") found.push_back(line);
    }
    return found;
  };
  struct Case {
    std::string args;
    std::string folder;  // the folder the picker is asked to open on
  };
  const std::vector<Case> cases{
      {R"({"currentPath":)" + quoted(installed_text) + "}", installed_text},
      {R"({"currentPath":)" + quoted(text::path_to_utf8(games / "Emberwake" / "Missing" / "Deeper")) + "}",
       installed_text},
      {R"({"currentPath":)" + quoted(" " + games_text + " ") + "}", games_text},
      {R"({"currentPath":"relative/Emberwake"})", ""},
      {R"({"currentPath":""})", ""},
      {R"({"currentPath":null})", ""},
      {"{}", ""},
  };
  // One run a case: the calls are tasks, whose host lines may come in any order.
  for (const Case& c : cases) {
    const HeadlessRun result = run({picker_call(1, c.args)}, {"--pick-folder", "/games/picked"});
    const std::vector<json::Value> asked = picker_requests(result);
    ASSERT_EQ(asked.size(), 1U) << c.args;
    EXPECT_EQ(*asked[0].find("folder")->as_string(), c.folder) << c.args;
    EXPECT_EQ(result.value(1), json::Value("/games/picked")) << c.args;
  }
  const HeadlessRun wrong = run({picker_call(1, R"({"currentPath":7})")});
  EXPECT_NE(wrong.error(1).find("invalid args `currentPath` for command `choose_install_path`"),
            std::string::npos)
      << wrong.error(1);
  EXPECT_TRUE(picker_requests(wrong).empty()) << "no dialog for a wrong argument";
}

// The counterpart to the test above: with minimizeToTray false, the same action must ask the host
// to close. All fields are sent because a partial config would be refused and the default would
// stay in force.
TEST_F(LkHeadlessTest, CloseWithoutTrayEndsTheApplication) {
  const HeadlessRun result =
      run({R"({"id":1,"cmd":"set_config","args":{"config":{"language":"ko","autoLogin":false,)"
           R"("autoStart":false,"defaultInstallPath":"","downloadLimitMbps":0,)"
           R"("maxConcurrentDownloads":1,"minimizeToTray":false}}})",
           R"({"id":2,"cmd":"window_control","args":{"action":"close"}})"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(result.with_member("host").empty());
  // Other host requests may appear as well, so one "close" anywhere among them is enough.
  bool closed = false;
  for (const json::Value& line : result.with_member("host"))
    closed = closed || *line.find("host")->as_string() == "close";
  EXPECT_TRUE(closed);
}

TEST_F(LkHeadlessTest, TrayQuitEndsWithCodeZero) {
  // The tray line carries no id, so the exit code is all there is to check.
  const HeadlessRun result = run({R"({"tray":"quit"})"});
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(LkHeadlessTest, HomepageContentFromTheWebHost) {
  // The local server speaks plain http, which only development builds accept.
  if (!LK_DEVELOPMENT_BUILD) GTEST_SKIP() << "installed builds fetch over https only";
  test::HttpServer server;
  test::Route projects;
  projects.body = R"([{"name":"emberwake","id":5}])";
  // The route must be in place before the run, since the tool fetches while `run` waits for it.
  server.serve("/api/projects", projects);
  const HeadlessRun result =
      run({R"({"id":1,"cmd":"fetch_homepage_content","args":{"gameId":" EMBERWAKE "}})",
           R"({"id":2,"cmd":"fetch_homepage_content","args":{"gameId":7}})"},
          {"--web-host", server.origin()});
  const json::Value content = result.value(1);
  // Stops the test here, since the next line dereferences the result of the lookup.
  ASSERT_NE(content.find("homepageUrl"), nullptr) << result.error(1);
  EXPECT_EQ(*content.find("homepageUrl")->as_string(), server.origin() + "/projects/emberwake");
  EXPECT_EQ(content.find("projectId")->as_u64(), 5u);
  EXPECT_EQ(result.error(2),
            "invalid args `gameId` for command `fetch_homepage_content`: invalid type: integer `7`, expected "
            "a string");
}

TEST_F(LkHeadlessTest, UnsafeModeIsAFatalStart) {
  // The mode becomes a folder name below LKLauncher, so ".." would lead back to the home folder
  // and "a/b" would name two levels.
  for (const std::string& mode : std::vector<std::string>{"..", "a/b", "x:y", "tab\tmode"}) {
    const HeadlessRun result = run({R"({"id":1,"cmd":"get_config"})"}, {}, {{"APP_MODE", mode}});
    EXPECT_EQ(result.exit_code, 101) << mode;
    EXPECT_NE(result.error_output.find("invalid APP_MODE"), std::string::npos) << result.error_output;
    // The start must fail before any input is handled, so even a plain get_config gets no answer.
    EXPECT_EQ(result.answer(1), nullptr) << mode;
  }
}

}  // namespace
}  // namespace lk
