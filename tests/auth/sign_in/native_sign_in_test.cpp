// Native sign-in, auto login in a later start, and logout, through
// lk-headless with the fake bridge and a real Secret Service.
#include <gtest/gtest.h>

#include "json/writer.h"
#include "platform/files.h"
#include "sign_in_fixture.h"

namespace lk::test {
namespace {

// The quote makes the password differ between plain text and JSON, where it is pw-Secret-1\"x as
// in kLoginArgs. The two constants must name the same password, or the secrecy checks look for one
// that was never sent.
constexpr const char* kPassword = "pw-Secret-1\"x";
constexpr const char* kLoginArgs =
    R"({"request":{"id":"player@x","loginPlatform":3,"password":"pw-Secret-1\"x","autoLogin":true}})";

class NativeSignInTest : public SignInFixture {};

// Three starts of the tool share one data folder, one secret store and one bridge folder, and what
// one start keeps for the next goes through these. The list of bridge actions grows over all
// three, so the indexes given to body_of() count from the first sign-in.
TEST_F(NativeSignInTest, SignInAutoLoginInALaterStartAndLogout) {
  bridge.set_scenario(R"({"login":{"stdout":"{\"success\":true,\"data\":{\"userId\":\"u-77\",)"
                      R"(\"token\":\"tok-A1\",\"refreshToken\":\"ref-A1\",\"name\":\"Kim\"}}"}})");
  auto first = start("native");
  EXPECT_EQ(outcome_of(first->call("auth_login", kLoginArgs)),
            parse_json(R"({"success":true,"userId":"u-77","displayName":"Kim","token":"tok-A1",)"
                       R"("refreshToken":"ref-A1","error":null,"code":null})"));
  EXPECT_EQ(outcome_of(first->call("get_session")),
            parse_json(R"({"userId":"u-77","displayName":"Kim","token":"tok-A1","provider":null})"));
  EXPECT_EQ(first->finish(), 0);
  ASSERT_EQ(bridge.actions(), std::vector<std::string>{"login"});
  EXPECT_EQ(body_of(0), R"({"id":"player@x","loginPlatform":3,"password":"pw-Secret-1\"x"})");
  EXPECT_EQ(stored("refresh_token_live"), "ref-A1");
  EXPECT_EQ(stored("user_id_live"), "u-77");
  EXPECT_EQ(parse_json(data_file("launcher-config.json")).find("autoLogin")->as_bool(), true);
  EXPECT_NE(debug_log().find("] [auth.login] id=player@x, auto_login=true\n"), std::string::npos);
  // Only the names of the data's members are logged, in sorted order, not their values.
  EXPECT_NE(debug_log().find("] [auth.login.result] success=true, error=None, parsed_code=None, "
                             "data=name,refreshToken,token,userId\n"),
            std::string::npos);
  // The part before the quote is the same in plain and JSON spelling, so it finds the password in
  // both. The tokens go in a list of their own: unlike the password they are part of the answers.
  expect_kept_secret(*first, {kPassword, "pw-Secret-1"}, {"tok-A1", "ref-A1"});

  // The three steps feed each other: the stored pair tok-S2 and ref-S2 goes to refresh_token,
  // which returns just a new access token, and token_login then gets tok-R3 with the old ref-S2.
  const std::string auto_login_answers =
      R"("get_stored_tokens":{"stdout":"{\"success\":true,\"data\":{\"token\":\"tok-S2\",\"refreshToken\":\"ref-S2\"}}"},)"
      R"("refresh_token":{"stdout":"{\"success\":true,\"data\":{\"accessToken\":\"tok-R3\"}}"},)"
      R"("token_login":{"stdout":"{\"success\":true,\"data\":{}}"})";
  bridge.set_scenario("{" + auto_login_answers + "}");
  auto second = start("native");
  // token_login names no user here, so the id comes from the secret store, where the first start
  // left u-77. The name Kim doesn't come back in a later start, and the user id stands in for it.
  const json::Value auto_login_answer =
      parse_json(R"({"success":true,"userId":"u-77","displayName":"u-77","token":"tok-R3",)"
                 R"("refreshToken":"ref-S2","error":null,"code":null})");
  EXPECT_EQ(outcome_of(second->call("auth_auto_login")), auto_login_answer);
  EXPECT_EQ(outcome_of(second->call("get_session")),
            parse_json(R"({"userId":"u-77","displayName":"u-77","token":"tok-R3","provider":null})"));
  second->finish();
  EXPECT_EQ(bridge.actions(),
            (std::vector<std::string>{"login", "get_stored_tokens", "refresh_token", "token_login"}));
  EXPECT_EQ(body_of(1), "{}");
  EXPECT_EQ(body_of(2), R"({"refreshToken":"ref-S2","token":"tok-S2"})");
  EXPECT_EQ(body_of(3), R"({"refreshToken":"ref-S2","token":"tok-R3"})");
  // The refresh token from the SDK's stored pair replaces the launcher's own entry, which was
  // ref-A1 until now.
  EXPECT_EQ(stored("refresh_token_live"), "ref-S2");
  EXPECT_NE(debug_log().find("] [auth.auto_login] stored user id=u-77\n"), std::string::npos);
  EXPECT_NE(debug_log().find("] [auth.auto_login.refresh] success=true, error=None, data_keys=accessToken\n"),
            std::string::npos);
  expect_kept_secret(*second, {kPassword}, {"tok-S2", "ref-S2", "tok-R3"});

  // Logout goes on when the SDK doesn't clear its tokens: despite success=false the call answers
  // null, the session ends, both store entries go and autoLogin turns off. The log line below
  // records the failure.
  bridge.set_scenario("{" + auto_login_answers +
                      R"(,"clear_stored_tokens":{"stdout":"{\"success\":false}"}})");
  auto third = start("native");
  EXPECT_EQ(outcome_of(third->call("auth_auto_login")), auto_login_answer);
  EXPECT_EQ(outcome_of(third->call("auth_logout")), json::Value());
  EXPECT_EQ(outcome_of(third->call("get_session")), json::Value());
  third->finish();
  EXPECT_EQ(bridge.actions().back(), "clear_stored_tokens");
  EXPECT_EQ(body_of(bridge.actions().size() - 1), "{}");
  EXPECT_EQ(stored("refresh_token_live"), std::nullopt);
  EXPECT_EQ(stored("user_id_live"), std::nullopt);
  EXPECT_EQ(parse_json(data_file("launcher-config.json")).find("autoLogin")->as_bool(), false);
  EXPECT_NE(debug_log().find("] [auth.logout.clear_tokens] success=false, error=None\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "last-provider.json"));
  expect_kept_secret(*third, {kPassword}, {"tok-S2", "ref-S2", "tok-R3", "ref-A1"});
}

TEST_F(NativeSignInTest, LoginAnswersAndRefusals) {
  struct Row {
    std::string scenario;  // the "login" entry
    std::string args;
    std::string expected;
  };
  const std::string args = kLoginArgs;
  // The code comes from "code" or, when that is no integer, from "Code": the string "5" is passed
  // over for 7, and 100029.5 with true gives null. An integer keeps its low 32 bits, so 4294967297
  // (2^32 + 1) becomes 1 and -5 stays. Without an error text the answer says "Login failed". A
  // success whose data has no usable userId signs in under the request's id player@x, not under
  // the data's "id".
  const Row rows[] = {
      {R"({"stdout":"{\"success\":false}"})", args,
       R"({"success":false,"userId":null,"displayName":null,"token":null,"refreshToken":null,"error":"Login failed","code":null})"},
      {R"({"stdout":"{\"success\":false,\"error\":\"guardian\",\"data\":{\"code\":100029}}"})", args,
       R"({"success":false,"userId":null,"displayName":null,"token":null,"refreshToken":null,"error":"guardian","code":100029})"},
      {R"({"stdout":"{\"success\":false,\"error\":\"\",\"data\":{\"code\":\"5\",\"Code\":7}}"})", args,
       R"({"success":false,"userId":null,"displayName":null,"token":null,"refreshToken":null,"error":"","code":7})"},
      {R"({"stdout":"{\"success\":false,\"data\":{\"code\":4294967297}}"})", args,
       R"({"success":false,"userId":null,"displayName":null,"token":null,"refreshToken":null,"error":"Login failed","code":1})"},
      {R"({"stdout":"{\"success\":false,\"data\":{\"code\":-5}}"})", args,
       R"({"success":false,"userId":null,"displayName":null,"token":null,"refreshToken":null,"error":"Login failed","code":-5})"},
      {R"({"stdout":"{\"success\":false,\"data\":{\"code\":100029.5,\"Code\":true}}"})", args,
       R"({"success":false,"userId":null,"displayName":null,"token":null,"refreshToken":null,"error":"Login failed","code":null})"},
      {R"({"stdout":"{\"success\":true,\"data\":{\"userId\":\"\",\"id\":\"other\",\"displayName\":null,\"name\":\"Lee\",\"token\":\"tk\"}}"})",
       args,
       R"({"success":true,"userId":"player@x","displayName":"Lee","token":"tk","refreshToken":null,"error":null,"code":null})"},
      {R"({"stdout":"{\"success\":true,\"data\":[]}"})", args,
       R"({"success":true,"userId":"player@x","displayName":"player@x","token":"","refreshToken":null,"error":null,"code":null})"},
      {R"({"exit":1,"stderr":"no network"})", args, R"({"error":"bridge process failed: no network"})"},
      {"{}", R"({"request":{"id":"a","loginPlatform":3,"autoLogin":true}})",
       R"({"error":"invalid args `request` for command `auth_login`: missing field `password`"})"},
  };
  for (const Row& row : rows) {
    bridge.set_scenario(R"({"login":)" + row.scenario + "}");
    auto session = start("native");
    EXPECT_EQ(json::to_json(outcome_of(session->call("auth_login", row.args))),
              json::to_json(parse_json(row.expected)))
        << row.scenario;
    session->finish();
    expect_kept_secret(*session, {kPassword});
  }
  // This comes from the row whose data is []: data that isn't an object has no member names, so
  // its type is logged.
  EXPECT_NE(debug_log().find("] [auth.login.warning] login returned success but token field was empty; "
                             "data_keys=array\n"),
            std::string::npos);
  EXPECT_EQ(stored("user_id_live"), std::nullopt) << "no refresh token came, so nothing is stored";
  // The successful rows still save the request's autoLogin, though no refresh token was there to
  // store.
  EXPECT_EQ(parse_json(data_file("launcher-config.json")).find("autoLogin")->as_bool(), true);
}

TEST_F(NativeSignInTest, WebModeRefusesWithoutStartingTheBridge) {
  auto session = start("web");
  // The refusal is an ordinary answer with success=false, not a rejected command, so it has the
  // same members as a failed login.
  EXPECT_EQ(
      outcome_of(session->call("auth_login", kLoginArgs)),
      parse_json(R"({"success":false,"userId":null,"displayName":null,"token":null,"refreshToken":null,)"
                 R"("error":"native login is disabled in web SSO mode","code":null})"));
  EXPECT_EQ(outcome_of(session->call("auth_auto_login")).find("error")->as_string() != nullptr, true);
  // find() and as_string() point into the temporary answer, which lives until the end of the
  // statement; the pointers mustn't be kept beyond it.
  EXPECT_EQ(*outcome_of(session->call("auth_auto_login")).find("error")->as_string(),
            "Auto login is disabled in web SSO mode");
  session->finish();
  EXPECT_TRUE(bridge.starts().empty());
  EXPECT_EQ(debug_log().find("auth.login"), std::string::npos);
  EXPECT_NE(debug_log().find("] [auth.auto_login] skipped in web SSO mode\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "launcher-config.json"));
}

// Windows has no session bus to point elsewhere: its store is always there.
#ifndef _WIN32
TEST_F(NativeSignInTest, AStoreThatCannotBeReachedFailsTheSignIn) {
  bridge.set_scenario(
      R"({"login":{"stdout":"{\"success\":true,\"data\":{\"token\":\"t9\",\"refreshToken\":\"r9\"}}"}})");
  // The address names a socket that isn't there, so the secret store can't be reached although the
  // bridge's login succeeds. The setting applies to this start alone.
  auto session =
      start("native", {}, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (work.path() / "no-bus").string()}});
  const json::Value failed = outcome_of(session->call("auth_login", kLoginArgs));
  const std::string* error = failed.find("error") != nullptr ? failed.find("error")->as_string() : nullptr;
  ASSERT_NE(error, nullptr) << json::to_json(failed);
  // rfind from position 0 tests for a prefix; what follows it is detail that may vary.
  EXPECT_EQ(error->rfind("Couldn't access platform secure storage: ", 0), 0u) << *error;
  // When the store fails, the sign-in leaves nothing behind: neither a session nor the autoLogin
  // setting.
  EXPECT_EQ(outcome_of(session->call("get_session")), json::Value());
  session->finish();
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "launcher-config.json"));
  expect_kept_secret(*session, {kPassword}, {"t9", "r9"});
}
#endif

TEST_F(NativeSignInTest, AutoLoginRefusals) {
  struct Row {
    std::string scenario;
    std::string expected_error;  // "null" for a JSON null
    std::vector<std::string> actions;
  };
  // These two are the steps that succeed, put before the one that fails. The refresh answer has no
  // data, and auto login still goes on to token_login.
  const std::string tokens =
      R"("get_stored_tokens":{"stdout":"{\"success\":true,\"data\":{\"token\":\"a\",\"refreshToken\":\"b\"}}"})";
  const std::string refresh = R"("refresh_token":{"stdout":"{\"success\":true}"})";
  // The action list shows where each chain stopped: a failed step starts no later one. A failed
  // refresh without an error text gives null, while missing stored tokens get a text of their own.
  // An "id" in token_login's data doesn't count as the user id, and no earlier sign-in stored one
  // to fall back on.
  const Row rows[] = {
      {R"({"get_stored_tokens":{"stdout":"{\"success\":false}"}})",
       "\"Stored SDK tokens not found\"",
       {"get_stored_tokens"}},
      {R"({"get_stored_tokens":{"stdout":"{\"success\":false,\"error\":\"locked\"}"}})",
       "\"locked\"",
       {"get_stored_tokens"}},
      {R"({"get_stored_tokens":{"stdout":"{\"success\":true,\"data\":{\"token\":\"a\",\"refreshToken\":\"\"}}"}})",
       "\"Stored SDK tokens not found\"",
       {"get_stored_tokens"}},
      {"{" + tokens + R"(,"refresh_token":{"stdout":"{\"success\":false}"}})",
       "null",
       {"get_stored_tokens", "refresh_token"}},
      {"{" + tokens + "," + refresh +
           R"(,"token_login":{"stdout":"{\"success\":false,\"error\":\"expired\"}"}})",
       "\"expired\"",
       {"get_stored_tokens", "refresh_token", "token_login"}},
      {"{" + tokens + "," + refresh +
           R"(,"token_login":{"stdout":"{\"success\":true,\"data\":{\"id\":\"user\"}}"}})",
       "\"Stored user id not found\"",
       {"get_stored_tokens", "refresh_token", "token_login"}},
      {"{" + tokens + "," + refresh + R"(,"token_login":{"stdout":"{\"success\":true}"}})",
       "\"Stored user id not found\"",
       {"get_stored_tokens", "refresh_token", "token_login"}},
      {"{" + tokens + R"(,"refresh_token":{"hang":false,"exit":4}})",
       "\"bridge process failed: \"",
       {"get_stored_tokens", "refresh_token"}},
  };
  // There is no settings file yet, which counts as auto login off.
  auto without_setting = start("native");
  EXPECT_EQ(*outcome_of(without_setting->call("auth_auto_login")).find("error")->as_string(),
            "Auto login disabled");
  without_setting->finish();
  EXPECT_TRUE(bridge.starts().empty());
  EXPECT_NE(debug_log().find("] [auth.auto_login] auto login disabled\n"), std::string::npos);

  std::filesystem::create_directories(data_dir());
  // The settings are written anew for each row, so every row begins with auto login on.
  for (const Row& row : rows) {
    (void)platform::write_file_atomically(
        data_dir() / "launcher-config.json",
        R"({"language":"ko","autoLogin":true,"autoStart":false,"defaultInstallPath":"",)"
        R"("downloadLimitMbps":0,"maxConcurrentDownloads":1,"minimizeToTray":true})");
    bridge.set_scenario(row.scenario);
    const std::size_t before = bridge.starts().size();
    auto session = start("native");
    const json::Value answer = outcome_of(session->call("auth_auto_login"));
    EXPECT_EQ(outcome_of(session->call("get_session")), json::Value()) << row.scenario;
    session->finish();
    const json::Value* error = answer.find("error");
    ASSERT_NE(error, nullptr) << row.scenario;
    EXPECT_EQ(json::to_json(*error), row.expected_error) << row.scenario;
    const std::vector<std::string> actions = bridge.actions();
    // bridge.actions() holds the rows before too. Cutting at the count of earlier starts works
    // because each start adds one action.
    EXPECT_EQ(std::vector<std::string>(actions.begin() + static_cast<std::ptrdiff_t>(before), actions.end()),
              row.actions)
        << row.scenario;
  }
}

// The SDK's sign-in names the user: that id wins over the stored one and
// replaces it, with the refresh token that was sent to "token_login".
TEST_F(NativeSignInTest, AutoLoginTakesTheUserIdOfTheTokenLogin) {
  bridge.set_scenario(R"({"login":{"stdout":"{\"success\":true,\"data\":{\"userId\":\"u-old\",)"
                      R"(\"token\":\"tok-1\",\"refreshToken\":\"ref-1\"}}"}})");
  auto first = start("native");
  EXPECT_EQ(*outcome_of(first->call("auth_login", kLoginArgs)).find("success"), json::Value(true));
  first->finish();
  // The old id must be in the store first, or the check for u-new below couldn't show a
  // replacement.
  ASSERT_EQ(stored("user_id_live"), "u-old");

  // The id is also accepted under the name UserID. A refresh that returns no new token leaves
  // tok-2 in use, as the body of the fourth bridge start, body_of(3), shows.
  bridge.set_scenario(
      R"({"get_stored_tokens":{"stdout":"{\"success\":true,\"data\":{\"token\":\"tok-2\",\"refreshToken\":\"ref-2\"}}"},)"
      R"("refresh_token":{"stdout":"{\"success\":true,\"data\":{}}"},)"
      R"("token_login":{"stdout":"{\"success\":true,\"data\":{\"UserID\":\"u-new\"}}"}})");
  auto second = start("native");
  EXPECT_EQ(outcome_of(second->call("auth_auto_login")),
            parse_json(R"({"success":true,"userId":"u-new","displayName":"u-new","token":"tok-2",)"
                       R"("refreshToken":"ref-2","error":null,"code":null})"));
  second->finish();
  EXPECT_EQ(body_of(3), R"({"refreshToken":"ref-2","token":"tok-2"})");
  EXPECT_EQ(stored("user_id_live"), "u-new");
  EXPECT_EQ(stored("refresh_token_live"), "ref-2");
  EXPECT_NE(debug_log().find("] [auth.auto_login.stored_tokens] success=true, error=None, "
                             "data_keys=refreshToken,token\n"),
            std::string::npos);
  EXPECT_NE(debug_log().find("] [auth.auto_login.token_login] success=true, error=None, data_keys=UserID\n"),
            std::string::npos);
  expect_kept_secret(*second, {kPassword}, {"tok-2", "ref-2"});

  // A settings file that cannot be read rejects the call before any bridge start.
  ASSERT_TRUE(platform::write_file_atomically(data_dir() / "launcher-config.json", "{not json"));
  const std::size_t before = bridge.starts().size();
  auto third = start("native");
  const json::Value refused = outcome_of(third->call("auth_auto_login"));
  third->finish();
  ASSERT_NE(refused.find("error"), nullptr) << json::to_json(refused);
  // The refusals in the tests above carry a success member; a rejected command gives just the
  // error. Its absence tells the two apart.
  EXPECT_EQ(refused.find("success"), nullptr) << json::to_json(refused);
  EXPECT_EQ(bridge.starts().size(), before);
}

// The page starts init_sdk and auto login together: the two bridge programs
// must run side by side (each answers only once both have started).
TEST_F(NativeSignInTest, BridgeCallsAreNotSerialised) {
  // Run one after the other, the first program would wait for a second start that comes only after
  // its own end, and neither call would get the answer expected here.
  bridge.set_scenario(R"({"init_sdk":{"wait_for_starts":2,"stdout":"{\"success\":true}"},)"
                      R"("get_stored_tokens":{"wait_for_starts":2,"stdout":"{\"success\":false}"}})");
  std::filesystem::create_directories(data_dir());
  // Auto login must be on in the settings, or the call is refused without starting a bridge
  // program and init_sdk waits in vain for the second start.
  ASSERT_TRUE(platform::write_file_atomically(
      data_dir() / "launcher-config.json",
      R"({"language":"ko","autoLogin":true,"autoStart":false,"defaultInstallPath":"",)"
      R"("downloadLimitMbps":0,"maxConcurrentDownloads":1,"minimizeToTray":true})"));
  auto session = start("native");
  const std::uint64_t init = session->begin_call("init_sdk");
  const std::uint64_t auto_login = session->begin_call("auth_auto_login");
  // Answers are fetched by id and not in the order sent, as either call may end first.
  EXPECT_EQ(*outcome_of(session->answer(auto_login)).find("error"),
            json::Value("Stored SDK tokens not found"));
  EXPECT_EQ(outcome_of(session->answer(init)), json::Value(true));
  session->finish();
  // Two in all: without stored tokens auto login stops after its first step.
  EXPECT_EQ(bridge.starts().size(), 2u);
}

}  // namespace
}  // namespace lk::test
