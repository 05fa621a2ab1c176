// call_bridge against the fake bridge program, a real child process.
#include "auth/bridge/bridge_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>

#include "auth/bridge/sdk_profile.h"
#include "debug_log/debug_log.h"
#include "json/writer.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/fake_bridge_folder.h"
#include "support/temp_dir.h"

namespace lk::bridge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Monotonic time that stands still until the fake bridge has logged its
// start, then moves half a second at every look, so a 30-second deadline
// passes after a few real polls, however long the program takes to start.
class SteppingClock final : public platform::Clock {
 public:
  // The callback tells whether the program has started; steady_now() asks it until it first
  // answers true and then no more.
  explicit SteppingClock(std::function<bool()> started) : m_started(std::move(started)) {}

  std::chrono::system_clock::time_point system_now() const override {
    return std::chrono::system_clock::now();
  }
  // Before the start each look returns the epoch, and the first counted look returns it too (0 *
  // 500ms), so time doesn't jump when the clock begins to run. After that the n-th look returns (n
  // - 1) * 500ms: the 61st is the first to return 30 s.
  std::chrono::steady_clock::time_point steady_now() const override {
    if (!m_running.load()) {
      if (!m_started()) return {};
      m_running.store(true);
    }
    return std::chrono::steady_clock::time_point(m_looks.fetch_add(1) * 500ms);
  }
  void sleep_for(std::chrono::nanoseconds) override {}
  // Counts the looks made, so it is one step ahead of the last time handed out: after 61 looks
  // steady_now() last returned 30 s and this returns 30.5 s.
  std::chrono::nanoseconds elapsed() const { return m_looks.load() * 500ms; }

 private:
  std::function<bool()> m_started;
  mutable std::atomic<bool> m_running{false};
  mutable std::atomic<std::int64_t> m_looks{0};
};

// More input than a pipe holds: 64 KiB on Linux, the 1 MiB the launcher
// asks for on Windows.
constexpr std::size_t kMoreThanAPipeHolds = 2 * 1024 * 1024;

// The errors of a write to a program that ended without reading it all:
// Windows answers either, as the pipe's reader is closing or gone.
#ifdef _WIN32
constexpr std::string_view kBrokenPipe[] = {"(os error 109)",   // ERROR_BROKEN_PIPE
                                            "(os error 232)"};  // ERROR_NO_DATA
#else
constexpr std::string_view kBrokenPipe[] = {"(os error 32)"};  // EPIPE
#endif

// Looks for the error number in its parentheses and not for the words before it. The closing
// parenthesis is part of the match, so (os error 320) isn't taken for (os error 32).
bool names_a_broken_pipe(std::string_view message) {
  return std::ranges::any_of(kBrokenPipe,
                             [&](std::string_view error) { return message.find(error) != message.npos; });
}

// True once the process is gone and reaped: on Linux an unreaped child still
// has its /proc entry.
bool is_reaped(std::uint32_t pid) {
#ifdef _WIN32
  return !platform::is_process_alive(pid);
#else
  return !fs::exists("/proc/" + std::to_string(pid));
#endif
}

// Quotes and escapes a path the way the request carries it, since a Windows path has backslashes:
// C:\a becomes "C:\\a" in JSON.
std::string json_text(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

class BridgeCallTest : public testing::Test {
 protected:
  // Every test gets its own fixture, and so its own data folder and bridge folder. The marker must
  // be set before the first call, as the tests read the debug log. EXPECT_TRUE is used because a
  // fatal ASSERT can't stand in a constructor.
  BridgeCallTest() {
    config.mode = "live";
    config.data_dir = data.path();
    config.launcher_dir = bridge.path();
    EXPECT_TRUE(set_debug_marker(config, true));
  }

  std::string log() const { return platform::read_file(debug_log_path(config)).value_or(""); }

  // The error text of a failed call, or "<answer>" with the answer's form.
  std::string outcome(const Result<records::BridgeResponse>& answer) const {
    if (!answer) return answer.error().message();
    // A missing error and a JSON null both print as none, and missing data prints as null:
    // {"success":false,"error":null,"data":[1]} gives <answer success=false error=none data=[1]>.
    return "<answer success=" + std::string(answer->success ? "true" : "false") +
           " error=" + answer->error.value_or("none") + " data=" + json::to_json(answer->data) + ">";
  }

  test::TempDir data;
  test::FakeBridgeFolder bridge;
  AppConfig config;
};

TEST_F(BridgeCallTest, WritesTheRequestAndReadsTheAnswer) {
  bridge.set_scenario(
      R"({"login":{"stdout":"{\"success\":true,\"data\":{\"token\":\"t-1\"},\"extra\":1}"}})");
  // The keys go in as password, id, loginPlatform but are expected as id, loginPlatform, password:
  // objects are written sorted by key, so the request text doesn't depend on the order of
  // insertion.
  json::Value body = json::Value::Object{};
  body["password"] = "pa\"ss";
  body["id"] = "player";
  body["loginPlatform"] = 3;
  const Result<records::BridgeResponse> answer = call_bridge(config, "login", body);
  EXPECT_EQ(outcome(answer), R"(<answer success=true error=none data={"token":"t-1"}>)");

  const std::vector<test::BridgeStart> starts = bridge.starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].input, R"({"action":"login","payload":{"body":{"id":"player","loginPlatform":3,)"
                             R"("password":"pa\"ss"},"dllPath":)" +
                                 json_text(bridge.library().string()) + R"(,"sdkConfig":)" +
                                 json::to_json(sdk_config_json(sdk_profile(config))) + "}}");
  EXPECT_EQ(starts[0].mode, "live");
  EXPECT_NE(log().find("] [auth.bridge.call] action=login, bridge_path=" + bridge.program().string() +
                       ", dll_path=" + bridge.library().string() + "\n"),
            std::string::npos);
  EXPECT_NE(log().find("] [auth.bridge.response] action=login, stdout_len=49\n"), std::string::npos);
  // The password is looked for in both spellings, as JSON writes it with the backslash and as
  // plain text, since either would give it away.
  EXPECT_EQ(log().find("pa\\\"ss"), std::string::npos);
  EXPECT_EQ(log().find("pa\"ss"), std::string::npos);
}

TEST_F(BridgeCallTest, ExitCodeAndOutputDecide) {
  struct Row {
    std::string scenario;
    std::string expected;
  };
  const Row rows[] = {
      {R"({"exit":1,"stdout":"{\"success\":true}","stderr":"sdk said no\n"})",
       "bridge process failed: sdk said no\n"},
      {R"({"exit":3})", "bridge process failed: "},
      {R"({})", "invalid bridge response"},
      {R"({"stdout":"not json"})", "invalid bridge response"},
      {R"({"stdout":"{\"success\":true} {\"success\":true}"})", "invalid bridge response"},
      {R"({"stdout":"{\"success\":true} x"})", "invalid bridge response"},
      {R"({"stdout":"\uFEFF{\"success\":true}"})", "invalid bridge response"},
      {R"({"stdout":"{\"data\":{}}"})", "invalid bridge response"},
      {R"({"stdout":" \r\n\t{\"success\":true}\n"})", "<answer success=true error=none data=null>"},
      {R"({"stdout":"{\"success\":false,\"error\":\"bad id\"}"})",
       "<answer success=false error=bad id data=null>"},
      {R"({"stdout":"{\"success\":false,\"error\":null,\"data\":[1]}"})",
       "<answer success=false error=none data=[1]>"},
  };
  for (const Row& row : rows) {
    bridge.set_scenario(R"({"default":)" + row.scenario + "}");
    EXPECT_EQ(outcome(call_bridge(config, "init_sdk", json::Value::Object{})), row.expected) << row.scenario;
  }
  // The line break that ends the program's error output is escaped in the log.
  EXPECT_NE(log().find("] [auth.bridge.error] action=init_sdk, status=Some(1), stderr=sdk said no\\n\n"),
            std::string::npos);
}

TEST_F(BridgeCallTest, TenMebibytesOfOutputAreNoAnswerAndErrorOutputIsCapped) {
  bridge.set_scenario(R"({"default":{"stdout":"{\"success\":true}","stdout_bytes":10485760}})");
  EXPECT_EQ(outcome(call_bridge(config, "get_stored_tokens", json::Value::Object{})),
            "invalid bridge response");

  // Must be longer than kBridgeErrorTextLimit, or nothing would be cut and no ellipsis added. The
  // three bytes at the end of the expected text are that ellipsis in UTF-8 and come on top of the
  // limit.
  const std::string long_error(5000, 'e');
  bridge.set_scenario(R"({"default":{"exit":2,"stdout_bytes":10485760,"stderr":")" + long_error + "\"}}");
  const std::string failed = outcome(call_bridge(config, "get_stored_tokens", json::Value::Object{}));
  EXPECT_EQ(failed, "bridge process failed: " + std::string(kBridgeErrorTextLimit, 'e') + "\xE2\x80\xA6");
  EXPECT_EQ(log().find(std::string(kBridgeErrorTextLimit + 1, 'e')), std::string::npos);
}

TEST_F(BridgeCallTest, SecretsOfTheRequestNeverComeBackInTheErrorText) {
  bridge.set_scenario(
      R"({"default":{"exit":1,"stderr":"rejected pw=hunter2-secret rt=r-secret-9 for hunter2-secret"}})");
  json::Value body = json::Value::Object{};
  body["password"] = "hunter2-secret";
  body["refreshToken"] = "r-secret-9";
  body["token"] = "";
  // Each occurrence is replaced, not just the first: the password stands in the text twice and
  // comes back as *** both times.
  EXPECT_EQ(outcome(call_bridge(config, "login", body)),
            "bridge process failed: rejected pw=*** rt=*** for ***");
  EXPECT_EQ(log().find("secret"), std::string::npos);
}

TEST_F(BridgeCallTest, ABridgeThatExitsWithoutReadingFailsTheWrite) {
  bridge.set_scenario(R"({"default":{"read_input":false,"stdout":"{\"success\":true}"}})");
  json::Value body = json::Value::Object{};
  // The size forces the failure: a short body would fit into the pipe's buffer, and the write
  // could succeed though nobody reads. The valid answer on the program's stdout doesn't rescue the
  // call.
  body["password"] = std::string(kMoreThanAPipeHolds, 'p');
  const Result<records::BridgeResponse> answer = call_bridge(config, "login", body);
  ASSERT_FALSE(answer) << outcome(answer);
  EXPECT_TRUE(names_a_broken_pipe(answer.error().message())) << answer.error().message();
  const std::vector<test::BridgeStart> starts = bridge.starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_FALSE(starts[0].read);
  EXPECT_FALSE(platform::is_process_alive(starts[0].pid));
  EXPECT_EQ(log().find("auth.bridge.response"), std::string::npos);
}

TEST_F(BridgeCallTest, AHangingBridgeIsKilledAtTheDeadline) {
  bridge.set_scenario(R"({"default":{"hang":true}})");
  SteppingClock clock([&] { return !bridge.starts().empty(); });
  const BridgeWaits waits{.timeout = 30s, .poll_interval = 5ms, .clock = &clock};
  EXPECT_EQ(outcome(call_bridge(config, "login", json::Value::Object{}, waits)),
            "bridge action timed out: login");
  EXPECT_GE(clock.elapsed(), 30s);
  // The deadline may be overrun by 100ms and five looks, 32.6 s in all. Since elapsed() moves in
  // steps of 500ms, at most 65 looks pass (32.5 s), and the check above needs at least 60.
  EXPECT_LE(clock.elapsed(), 30s + 100ms + 5 * 500ms);
  const std::vector<test::BridgeStart> starts = bridge.starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_FALSE(platform::is_process_alive(starts[0].pid));
  // A timeout writes no auth.bridge.error line; a nonzero exit does.
  EXPECT_EQ(log().find("auth.bridge.error"), std::string::npos);
}

// Whatever way a run ends, the program is gone and reaped before the call
// returns. A program that neither reads its input nor exits must not hold
// the writer past the deadline.
TEST_F(BridgeCallTest, EveryEndedProgramIsReaped) {
  struct Row {
    std::string scenario;
    std::size_t input_bytes;
    bool hangs;            // the deadline ends it: a clock that steps past it quickly
    std::string expected;  // empty: a broken pipe
  };
  const Row rows[] = {
      {R"({"default":{"hang":true}})", 0, true, "bridge action timed out: login"},
      {R"({"default":{"read_input":false,"hang":true}})", kMoreThanAPipeHolds, true,
       "bridge action timed out: login"},
      {R"({"default":{"hang":true,"stdout_bytes":10485760}})", 0, true, "bridge action timed out: login"},
      {R"({"default":{"read_input":false,"stdout":"{\"success\":true}"}})", kMoreThanAPipeHolds, false, ""},
      {R"({"default":{"exit":5,"stdout_bytes":10485760}})", 0, false, "bridge process failed: "},
  };
  for (const Row& row : rows) {
    bridge.set_scenario(row.scenario);
    // The start list grows over all rows, so the clock waits for a start beyond those counted
    // here. Testing for a non-empty list would let it run before this row's program is up.
    const std::size_t before = bridge.starts().size();
    SteppingClock clock([&] { return bridge.starts().size() > before; });
    // Only hanging rows get the stepping clock. It would reach the 30-second mark after 61 looks,
    // perhaps before a program that ends by itself is done, so those rows keep the default waits.
    const BridgeWaits waits =
        row.hangs ? BridgeWaits{.timeout = 30s, .poll_interval = 5ms, .clock = &clock} : BridgeWaits{};
    json::Value body = json::Value::Object{};
    body["password"] = std::string(row.input_bytes, 'p');
    const Result<records::BridgeResponse> answer = call_bridge(config, "login", body, waits);
    ASSERT_FALSE(answer) << row.scenario;
    const std::string& message = answer.error().message();
    EXPECT_TRUE(row.expected.empty() ? names_a_broken_pipe(message)
                                     : message.find(row.expected) != message.npos)
        << row.scenario << ": " << message;
    const std::vector<test::BridgeStart> starts = bridge.starts();
    ASSERT_EQ(starts.size(), before + 1) << row.scenario;
    // Checked straight after the return with no wait, so reaping left to a later moment could fail
    // here.
    EXPECT_TRUE(is_reaped(starts.back().pid)) << row.scenario;
  }
}

// The error stream is drained while the program runs too: a program that
// writes more error output than a pipe holds still gets to its exit.
TEST_F(BridgeCallTest, AFloodOfErrorOutputDoesNotStallTheAnswer) {
  // 3 MiB is above both pipe sizes, 64 KiB and 1 MiB, so the program blocks in its write unless
  // someone reads while it runs.
  const std::string flood(3 * 1024 * 1024, 'e');
  bridge.set_scenario(R"({"default":{"stdout":"{\"success\":true}","stderr":")" + flood + "\"}}");
  EXPECT_EQ(outcome(call_bridge(config, "init_sdk", json::Value::Object{})),
            "<answer success=true error=none data=null>");
  bridge.set_scenario(R"({"default":{"exit":6,"stderr":")" + flood + "\"}}");
  EXPECT_EQ(outcome(call_bridge(config, "init_sdk", json::Value::Object{})),
            "bridge process failed: " + std::string(kBridgeErrorTextLimit, 'e') + "\xE2\x80\xA6");
  EXPECT_EQ(log().find(std::string(kBridgeErrorTextLimit + 1, 'e')), std::string::npos);
}

TEST_F(BridgeCallTest, MissingFilesFailBeforeAnythingStarts) {
  const test::TempDir empty;
  config.launcher_dir = empty.path();
  // The program is looked for before the library: the empty folder lacks both, and the error names
  // the program. Once the program is copied in, the missing library is named.
  EXPECT_EQ(outcome(call_bridge(config, "login", json::Value::Object{})),
            "VantorSDK bridge executable not found");
  fs::copy_file(bridge.program(), empty.path() / bridge.program().filename());
  EXPECT_EQ(outcome(call_bridge(config, "login", json::Value::Object{})), "VantorSDK.dll not found");
  // Not even the auth.bridge.call line is there, so both files are checked before the call is
  // logged.
  EXPECT_EQ(log().find("auth.bridge"), std::string::npos);
}

}  // namespace
}  // namespace lk::bridge
