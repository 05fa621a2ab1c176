// Web sign-in from a start argument and from a second start, and init_sdk,
// through lk-headless with the fake bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "auth/sign_in/sign_in_commands.h"
#include "json/writer.h"
#include "sign_in_fixture.h"
#include "text/base64.h"

namespace lk::test {
namespace {

// Whole seconds since the Unix epoch, the unit of the ticket's "exp" field; the fraction is cut
// off.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A test ticket that expires `ahead` seconds from now.
std::string ticket_code(std::string_view account, std::string_view token, std::string_view refresh,
                        std::int64_t ahead = 60) {
  const std::string json = R"({"v":1,"accountId":")" + std::string(account) + R"(","token":")" +
                           std::string(token) + R"(","refreshToken":")" + std::string(refresh) +
                           R"(","exp":)" + std::to_string(now_seconds() + ahead) + "}";
  return text::base64_encode(json, text::Base64Alphabet::url_safe, text::Base64Padding::none);
}

// `provider` is inserted as raw JSON: the default gives a null, and a name must bring its own
// quotes, as in "\"quenby\"".
std::string request_args(std::string_view code, bool is_test, std::string_view provider = "null") {
  return R"({"request":{"code":")" + std::string(code) + R"(","isTest":)" + (is_test ? "true" : "false") +
         R"(,"provider":)" + std::string(provider) + "}}";
}

// `error_json` is raw JSON too, so refused("\"\"") expects an empty error string, which is not the
// same as null.
std::string refused(std::string_view error_json) {
  return R"({"success":false,"userId":null,"displayName":null,"token":null,"refreshToken":null,"error":)" +
         std::string(error_json) + R"(,"code":null})";
}

class WebSignInTest : public SignInFixture {};

TEST_F(WebSignInTest, FromAStartArgumentAndFromASecondStart) {
  // The bridge's stdout is itself JSON held in a JSON string, hence the two levels of quoting.
  bridge.set_scenario(R"({"token_login":{"stdout":"{\"success\":true,\"data\":{\"name\":\"Kim\"}}"}})");
  const std::string first_code = ticket_code("acct-1", "wtok-1", "wref-1");
  const std::string first_link = "lklauncher://test-auth?version=1&code=" + first_code + "&launch=quenby";
  // The link stands behind another argument, so the launcher has to find it in the list and cannot
  // rely on its position.
  auto session = start("web", {"--lk-debug", first_link});
  const json::Value pending = outcome_of(session->call("consume_pending_web_auth"));
  EXPECT_EQ(pending, parse_json(R"({"code":")" + first_code + R"(","isTest":true,"provider":"quenby"})"));
  // The pending answer goes back unchanged as the request, so its fields must fit what the login
  // command accepts. The user id comes from the ticket, and the display name from the bridge's
  // "name".
  EXPECT_EQ(
      outcome_of(session->call("auth_web_token_login", R"({"request":)" + json::to_json(pending) + "}")),
      parse_json(R"({"success":true,"userId":"acct-1","displayName":"Kim","token":"wtok-1",)"
                 R"("refreshToken":"wref-1","error":null,"code":null})"));
  EXPECT_EQ(outcome_of(session->call("get_session")),
            parse_json(R"({"userId":"acct-1","displayName":"Kim","token":"wtok-1","provider":"quenby"})"));
  EXPECT_EQ(data_file("last-provider.json"), "{\n  \"provider\": \"quenby\"\n}");
  EXPECT_EQ(body_of(0), R"({"refreshToken":"wref-1","token":"wtok-1"})");

  // The bridge offers an empty "userId", an "id" and no name. The answer expected below takes both
  // user id and display name from the ticket's account, with its surrounding spaces kept.
  bridge.set_scenario(
      R"({"token_login":{"stdout":"{\"success\":true,\"data\":{\"userId\":\"\",\"id\":\"u1\"}}"}})");
  const std::string second_code = ticket_code(" acct-2 ", "wtok-2", "wref-2", 120);
  // The same kind of link in another shape: no slashes, mixed case, "version" after the code and
  // no "launch". Without "launch" the provider becomes larkmoor.
  const std::string second_link = "lklauncher:Test-Auth?code=" + second_code + "&version=1";
  session->send(R"({"second_instance":{"args":["lklauncher",")" + second_link + R"("],"cwd":"/"}})");
  const json::Value second_pending = outcome_of(session->call("consume_pending_web_auth"));
  EXPECT_EQ(second_pending,
            parse_json(R"({"code":")" + second_code + R"(","isTest":true,"provider":"larkmoor"})"));
  // The request leaves the provider null, yet the session and last-provider.json must both end up
  // with larkmoor.
  EXPECT_EQ(outcome_of(session->call("auth_web_token_login", request_args(second_code, true))),
            parse_json(R"({"success":true,"userId":" acct-2 ","displayName":" acct-2 ","token":"wtok-2",)"
                       R"("refreshToken":"wref-2","error":null,"code":null})"));
  EXPECT_EQ(
      outcome_of(session->call("get_session")),
      parse_json(R"({"userId":" acct-2 ","displayName":" acct-2 ","token":"wtok-2","provider":"larkmoor"})"));
  session->finish();
  EXPECT_EQ(data_file("last-provider.json"), "{\n  \"provider\": \"larkmoor\"\n}");
  EXPECT_EQ(bridge.actions(), (std::vector<std::string>{"token_login", "token_login"}));
  // Both links must be announced, the one from the start arguments as well as the one from the
  // second start, hence a count of 2.
  int received = 0;
  for (const json::Value& event : session->events())
    received += event == parse_json(R"({"event":"web-auth-received","payload":true})") ? 1 : 0;
  EXPECT_EQ(received, 2);
  // The log may name the keys of the bridge's data but not their values: "name" appears here,
  // "Kim" does not.
  EXPECT_NE(debug_log().find("] [auth.web_token_login.result] success=true, error=None, data_keys=name\n"),
            std::string::npos);
  // A web sign-in must leave no user id in the credential store.
  EXPECT_EQ(stored("user_id_live"), std::nullopt);
  // The codes count as answer-only because consume_pending_web_auth returns them; the full links
  // may appear nowhere.
  expect_kept_secret(*session, {first_link, second_link},
                     {first_code, second_code, "wtok-1", "wref-1", "wtok-2"});
}

TEST_F(WebSignInTest, RefusalsAndFailures) {
  struct Row {
    std::string auth_mode;
    std::string scenario;
    std::string args;
    std::string expected;
    // How many times this row alone may start the bridge; 0 means the request must be turned down
    // before any process runs.
    std::size_t bridge_starts;
  };
  // Valid for 60 seconds and shared by several rows, so those that need a live ticket have to run
  // within that minute.
  const std::string good = ticket_code("acct", "tk", "rf");
  // The rows also pin the order of the checks. "not+base64" is no valid code, but with isTest
  // false the production refusal comes first. A lifetime of 0 seconds is already expired and 600
  // is too long, while the 60 of `good` passes. An empty error from the bridge is kept as it is,
  // and only a missing one becomes "web sign-in failed". In the exit 9 row the ticket's token "tk"
  // is masked in the bridge's error text.
  const Row rows[] = {
      {"native", "{}", request_args(good, true), refused("\"web SSO is disabled in native auth mode\""), 0},
      {"web", "{}", request_args("not+base64", false),
       refused("\"production web SSO login is not available yet\""), 0},
      {"web", "{}", request_args(ticket_code("acct", "tk", "rf", 0), true),
       R"({"error":"web auth ticket is expired or too long-lived"})", 0},
      {"web", "{}", request_args(ticket_code("acct", "tk", "rf", 600), true),
       R"({"error":"web auth ticket is expired or too long-lived"})", 0},
      {"web", "{}", request_args(good + "=", true), R"({"error":"invalid web auth code encoding"})", 0},
      {"web", R"({"token_login":{"stdout":"{\"success\":false,\"error\":\"\"}"}})", request_args(good, true),
       refused("\"\""), 1},
      {"web", R"({"token_login":{"stdout":"{\"success\":false}"}})", request_args(good, true),
       refused("\"web sign-in failed\""), 1},
      {"web", R"({"token_login":{"exit":9,"stderr":"refused tk"}})", request_args(good, true),
       R"({"error":"bridge process failed: refused ***"})", 1},
      {"web", "{}", R"({"request":{"isTest":true}})",
       R"({"error":"invalid args `request` for command `auth_web_token_login`: missing field `code`"})", 0},
  };
  for (const Row& row : rows) {
    bridge.set_scenario(row.scenario);
    // The bridge folder serves all rows and its list of starts keeps growing, so each row is
    // measured by the difference.
    const std::size_t before = bridge.starts().size();
    // A new launcher for each row, so get_session below cannot show a session left by an earlier
    // one.
    auto session = start(row.auth_mode);
    EXPECT_EQ(json::to_json(outcome_of(session->call("auth_web_token_login", row.args))),
              json::to_json(parse_json(row.expected)))
        << row.args;
    EXPECT_EQ(outcome_of(session->call("get_session")), json::Value());
    session->finish();
    EXPECT_EQ(bridge.starts().size() - before, row.bridge_starts) << row.args;
    expect_kept_secret(*session, {good}, {"rf"});
  }
  // No row signs in, so the provider file must not have been created at all.
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "last-provider.json"));
}

// A later sign-in that fails or is refused leaves the signed-in session and
// last-provider.json as they were.
TEST_F(WebSignInTest, AFailedSignInKeepsTheEarlierSession) {
  // Success without any data is enough to sign in; the display name then falls back to the account
  // id, "acct-1".
  bridge.set_scenario(R"({"token_login":{"stdout":"{\"success\":true}"}})");
  auto session = start("web");
  ASSERT_EQ(
      *outcome_of(session->call("auth_web_token_login",
                                request_args(ticket_code("acct-1", "tk-1", "rf-1"), true, "\"quenby\"")))
           .find("success"),
      json::Value(true));
  const json::Value signed_in =
      parse_json(R"({"userId":"acct-1","displayName":"acct-1","token":"tk-1","provider":"quenby"})");
  ASSERT_EQ(outcome_of(session->call("get_session")), signed_in);

  struct Row {
    std::string scenario;
    std::string args;
  };
  const std::string other = ticket_code("acct-2", "tk-2", "rf-2");
  // One failure from each stage: the bridge exits with an error, refuses, or prints something that
  // is not JSON; then the ticket is expired, or the request is not a test one. All run in the one
  // session signed in above, so a change made by any row would show in the comparison after it.
  const Row rows[] = {
      {R"({"token_login":{"exit":1,"stderr":"down"}})", request_args(other, true)},
      {R"({"token_login":{"stdout":"{\"success\":false}"}})", request_args(other, true)},
      {R"({"token_login":{"stdout":"not json"}})", request_args(other, true)},
      {"{}", request_args(ticket_code("acct-2", "tk-2", "rf-2", 0), true)},
      {"{}", request_args(other, false)},
  };
  for (const Row& row : rows) {
    bridge.set_scenario(row.scenario);
    const json::Value answer = outcome_of(session->call("auth_web_token_login", row.args));
    EXPECT_NE(answer.find("error"), nullptr) << row.scenario;
    EXPECT_EQ(outcome_of(session->call("get_session")), signed_in) << row.scenario;
  }
  session->finish();
  // The failed requests carried no provider, so a write by one of them would have replaced quenby.
  EXPECT_EQ(data_file("last-provider.json"), "{\n  \"provider\": \"quenby\"\n}");
  expect_kept_secret(*session, {other}, {"tk-1", "rf-1", "tk-2", "rf-2"});
}

// A bridge that never answers: the command is rejected with the time-out
// text once the (here short) deadline passes, the program is reaped, and
// the session and last-provider.json stay as they were.
TEST(WebTokenLoginTimeOutTest, AHangingBridgeRejectsAndKeepsTheSession) {
  using namespace std::chrono_literals;
  // Calls the command function directly and not through the tool, because only this way can the
  // test pass its own short time-out.
  const TempDir data;
  FakeBridgeFolder bridge;
  bridge.set_scenario(R"({"token_login":{"hang":true}})");
  AuthContext auth;
  auth.config.mode = "live";
  auth.config.web_sso = true;
  auth.config.data_dir = data.path();
  auth.config.launcher_dir = bridge.path();
  // Set straight into the context and not through a sign-in, so no last-provider.json exists
  // beforehand and its absence below shows that nothing wrote one.
  const records::AuthSession earlier{"acct-0", "Kim", "tk-0", records::AuthProvider::quenby};
  auth.session->set(earlier);

  const records::WebTokenLoginRequest request{ticket_code("acct-1", "tk-1", "rf-1"), true, std::nullopt};
  const Result<records::AuthResult> answer = sign_in::auth_web_token_login(
      auth, request, now_seconds(), {.timeout = 200ms, .poll_interval = 5ms, .clock = nullptr});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), "bridge action timed out: token_login");
  const std::optional<records::AuthSession> kept = current_session(auth);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->user_id, "acct-0");
  EXPECT_EQ(kept->token, "tk-0");
  EXPECT_EQ(kept->provider, records::AuthProvider::quenby);
  EXPECT_FALSE(std::filesystem::exists(data.path() / "last-provider.json"));
  const std::vector<BridgeStart> starts = bridge.starts();
  ASSERT_EQ(starts.size(), 1u);
  // A process that was killed but not waited for keeps its /proc entry as a zombie, so a missing
  // entry shows it was reaped as well as ended.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(starts[0].pid)));
}

TEST_F(WebSignInTest, InitSdkSendsTheProfileAndTheMode) {
  bridge.set_scenario(R"({"init_sdk":{"stdout":"{\"success\":false}"}})");
  auto session = start("web", {}, {{"APP_MODE", "review"}, {"SDK_TEST_MODE", "test"}});
  // A bridge that answers success=false makes the command return plain false, not an error.
  EXPECT_EQ(outcome_of(session->call("init_sdk")), json::Value(false));
  session->finish();
  ASSERT_EQ(bridge.starts().size(), 1u);
  EXPECT_EQ(bridge.starts()[0].mode, "review");
  const json::Value request = parse_json(bridge.starts()[0].input);
  const json::Value& config = *request.find("payload")->find("sdkConfig");
  // A copy, so that adding "mode" leaves the request's own sdkConfig alone. The body must equal
  // that config plus the mode, and since both sides are compared as compact text, nothing else may
  // be in it.
  json::Value expected_body = config;
  expected_body["mode"] = "review";
  EXPECT_EQ(body_of(0), json::to_json(expected_body));
  EXPECT_EQ(config.find("isTestMode")->as_bool(), true);
  // Only the end of the address is compared, which leaves the host open.
  EXPECT_TRUE(
      config.find("cdnUrl")->as_string()->ends_with(":4997/KMDEV/ServerInfo/Windows/ServerState.json"));
  EXPECT_TRUE(config.find("sdkLogHost")->as_string()->ends_with(":4001"));
  // In review mode the log lies under "review/", so debug_log(), which reads the top folder,
  // cannot be used here.
  const std::string log = data_file("review/logs/launcher-debug.log");
  EXPECT_NE(log.find("] [auth.init_sdk] mode=review, is_test_mode=true\n"), std::string::npos);
  EXPECT_NE(log.find("] [auth.init_sdk.result] success=false, error=None\n"), std::string::npos);
}

TEST_F(WebSignInTest, InitSdkWithoutTheBridgeProgram) {
  // Removed before the launcher starts, so the command fails at finding the program. The log then
  // holds the opening init_sdk line but no result line and no bridge line.
  std::filesystem::remove(bridge.program());
  auto session = start("native");
  EXPECT_EQ(outcome_of(session->call("init_sdk")),
            parse_json(R"({"error":"VantorSDK bridge executable not found"})"));
  session->finish();
  EXPECT_NE(debug_log().find("] [auth.init_sdk] mode=live, is_test_mode=false\n"), std::string::npos);
  EXPECT_EQ(debug_log().find("auth.init_sdk.result"), std::string::npos);
  EXPECT_EQ(debug_log().find("auth.bridge"), std::string::npos);
}

TEST_F(WebSignInTest, LogoutWithoutABridgeStillClearsEverything) {
  bridge.set_scenario(R"({"token_login":{"stdout":"{\"success\":true}"}})");
  auto session = start("web");
  EXPECT_EQ(
      *outcome_of(session->call("auth_web_token_login", request_args(ticket_code("a1", "t1", "r1"), true)))
           .find("success"),
      json::Value(true));
  // The sign-in above needed the bridge; from here on logout has to manage without it and still
  // answer with no error.
  std::filesystem::remove(bridge.program());
  EXPECT_EQ(outcome_of(session->call("auth_logout")), json::Value());
  EXPECT_EQ(outcome_of(session->call("get_session")), json::Value());
  session->finish();
  // Logout also turns auto-login off on disk, while the last provider stays for the next sign-in.
  EXPECT_EQ(parse_json(data_file("launcher-config.json")).find("autoLogin")->as_bool(), false);
  EXPECT_EQ(data_file("last-provider.json"), "{\n  \"provider\": \"larkmoor\"\n}") << "logout keeps it";
  EXPECT_EQ(debug_log().find("auth.logout.clear_tokens"), std::string::npos);
}

// A bridge program in the working folder's "bin/" serves development builds
// only; an installed launcher never hands it anything.
TEST_F(WebSignInTest, TheWorkingFolderCountsOnlyInDevelopmentBuilds) {
  std::filesystem::create_directories(work.path() / "bin");
  std::filesystem::create_directories(work.path() / "dlls");
  std::filesystem::copy_file(bridge.program(), work.path() / "bin" / bridge.program().filename());
  std::ofstream(work.path() / "dlls" / "VantorSDK.dll") << "stand-in";
  std::ofstream(work.path() / "bin" / "bridge-scenario.json")
      << R"({"default":{"stdout":"{\"success\":false}"}})";
  bridge.set_scenario(R"({"default":{"stdout":"{\"success\":true}"}})");
  auto session = start("web");
  const json::Value answer = outcome_of(session->call("init_sdk"));
  session->finish();
  if (LK_DEVELOPMENT_BUILD) {
    EXPECT_EQ(answer, json::Value(false));
    EXPECT_TRUE(bridge.starts().empty());
    EXPECT_NE(debug_log().find("bridge_path=bin/" + bridge.program().filename().string() +
                               ", dll_path=dlls/VantorSDK.dll\n"),
              std::string::npos);
  } else {
    EXPECT_EQ(answer, json::Value(true));
    ASSERT_EQ(bridge.starts().size(), 1u);
    EXPECT_NE(bridge.starts()[0].input.find(R"("dllPath":")" + bridge.library().string() + "\""),
              std::string::npos);
  }
}

}  // namespace
}  // namespace lk::test
