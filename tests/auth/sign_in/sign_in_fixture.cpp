/*
 * Runs the launcher through a headless session in temporary folders and on a private secret
 * service, then reads back what the sign-in left there. A started session gets its home, working
 * folder, bridge folder and bus address from the fixture's members, and the readers look in those
 * same places. A reader that finds nothing returns marker text or an empty optional, so a failed
 * comparison shows what was absent.
 */
#include "sign_in_fixture.h"

#include "json/reader.h"
#include "json/writer.h"
#include "platform/files.h"

namespace lk::test {

void SignInFixture::SetUp() {
  // GTEST_SKIP returns from SetUp, and gtest then leaves out the test body as well, so no test
  // runs without a usable secret service.
  if (!secrets.skip_reason().empty()) GTEST_SKIP() << secrets.skip_reason();
}

std::unique_ptr<HeadlessSession> SignInFixture::start(std::string_view auth_mode,
                                                      std::vector<std::string> start_args,
                                                      std::map<std::string, std::string> environment) const {
  HeadlessStart launch;
  launch.arguments = {"--launcher-dir", bridge.path().string()};
  // Whatever follows "--" is meant for the launcher and not for the headless tool; without start
  // arguments the separator is left out too.
  if (!start_args.empty()) {
    launch.arguments.push_back("--");
    launch.arguments.insert(launch.arguments.end(), start_args.begin(), start_args.end());
  }
  launch.environment = {{"HOME", home.path().string()},
                        {"XDG_DATA_HOME", home.path().string()},
                        {"DBUS_SESSION_BUS_ADDRESS", secrets.bus_address()},
                        {"LK_LAUNCHER_DEBUG", "1"},
                        {"AUTH_MODE", std::string(auth_mode)}};
  // Runs after the defaults and assigns by name, so a caller can replace one of them, AUTH_MODE
  // for example, as well as add new variables.
  for (auto& [name, value] : environment)
    launch.environment[name] = value;
  launch.working_folder = work.path();
  return std::make_unique<HeadlessSession>(launch);
}

std::string SignInFixture::data_file(std::string_view name) const {
  return platform::read_file(data_dir() / name).value_or("<missing>");
}

std::string SignInFixture::debug_log() const {
  return data_file("logs/launcher-debug.log");
}

std::optional<std::string> SignInFixture::stored(std::string_view user) const {
  platform::ProcessOptions options{
      .program = "secret-tool",
      .arguments = {"lookup", "service", "com.vantor.lklauncher", "username", std::string(user)}};
  // The lookup must ask the same private bus that start() hands to the launcher, or it would
  // search another keyring.
  options.environment.push_back({"DBUS_SESSION_BUS_ADDRESS", secrets.bus_address()});
  Result<platform::ProcessOutcome> outcome =
      platform::run_process(options, {.timeout = std::chrono::seconds(30)});
  // An absent entry and a lookup that could not run both come back as nullopt.
  if (!outcome || outcome->exit_code != 0) return std::nullopt;
  return outcome->standard_output;
}

std::string SignInFixture::body_of(std::size_t index) const {
  const std::vector<BridgeStart> starts = bridge.starts();
  if (index >= starts.size()) return "<no such start>";
  const json::Value request = parse_json(starts[index].input);
  const json::Value* payload = request.find("payload");
  const json::Value* body = payload != nullptr ? payload->find("body") : nullptr;
  return body != nullptr ? json::to_json(*body) : "<no body>";
}

void SignInFixture::expect_kept_secret(const HeadlessSession& session,
                                       const std::vector<std::string>& never_shown,
                                       const std::vector<std::string>& answer_only) const {
  const std::string log = debug_log();
  std::string shown_texts;  // error texts and events
  for (const json::Value& line : session.lines()) {
    // Ordinary answers are left out here, because they may rightly carry the tokens in
    // `answer_only`.
    if (line.find("event") != nullptr || line.find("error") != nullptr) shown_texts += json::to_json(line);
  }
  for (const std::vector<std::string>* list : {&never_shown, &answer_only}) {
    for (const std::string& secret : *list) {
      // Matching is by plain substring, so a short test secret must not occur inside other logged
      // words.
      EXPECT_EQ(log.find(secret), std::string::npos) << "in the debug log: " << secret;
      EXPECT_EQ(shown_texts.find(secret), std::string::npos) << "in an error or event: " << secret;
    }
  }
  for (const std::string& secret : never_shown) {
    for (const std::string& line : session.raw_lines())
      EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
  }
}

}  // namespace lk::test
