#include "sign_in_fixture.h"

#include "auth/sign_in/stored_credentials.h"
#include "json/reader.h"
#include "json/writer.h"
#include "platform/credentials/credential_entry.h"
#include "platform/files.h"
#include "support/test_home.h"
#include "text/path_text.h"

namespace lk::test {

void SignInFixture::SetUp() {
#ifdef _WIN32
  // The Credential Manager is the prefix's, one for every test: each test
  // starts without the entries of the modes the sign-in writes.
  for (const char* mode : {"live", "review"})
    sign_in::delete_stored_credentials(mode);
#else
  if (!secrets.skip_reason().empty()) GTEST_SKIP() << secrets.skip_reason();
#endif
}

namespace {

// The launcher's own variables, cleared so the host's values cannot leak in.
constexpr const char* kClearedVariables[] = {
    "APP_MODE",          "AUTH_MODE", "SDK_TEST_MODE",         "APP_VERSION",   "HOMEPAGE_URL",
    "LK_LAUNCHER_DEBUG", "MODE",      "LARKMOOR_API_BASE_URL", "API_SERVER_URL"};

}  // namespace

std::unique_ptr<HeadlessSession> SignInFixture::start(std::string_view auth_mode,
                                                      std::vector<std::string> start_args,
                                                      std::map<std::string, std::string> environment) const {
  HeadlessStart launch;
  launch.arguments = {"--launcher-dir", text::path_to_utf8(bridge.path())};
  if (!start_args.empty()) {
    launch.arguments.push_back("--");
    launch.arguments.insert(launch.arguments.end(), start_args.begin(), start_args.end());
  }
  for (const char* name : kClearedVariables)
    launch.environment.push_back({name, std::nullopt});
  for (platform::EnvironmentOverride& variable : home_environment(home.path()))
    launch.environment.push_back(std::move(variable));
#ifndef _WIN32
  launch.environment.push_back({"DBUS_SESSION_BUS_ADDRESS", secrets.bus_address()});
#endif
  launch.environment.push_back({"LK_LAUNCHER_DEBUG", "1"});
  launch.environment.push_back({"AUTH_MODE", std::string(auth_mode)});
  for (auto& [name, value] : environment)
    launch.environment.push_back({name, value});
  launch.working_folder = work.path();
  launch.error_file = work.path() / ("headless-errors-" + std::to_string(++m_starts) + ".txt");
  Result<HeadlessSession> session = HeadlessSession::start(launch);
  if (!session) throw std::runtime_error("lk-headless did not start: " + session.error().chain());
  return std::make_unique<HeadlessSession>(std::move(*session));
}

std::string SignInFixture::data_file(std::string_view name) const {
  return platform::read_file(data_dir() / name).value_or("<missing>");
}

std::string SignInFixture::debug_log() const {
  return data_file("logs/launcher-debug.log");
}

std::optional<std::string> SignInFixture::stored(std::string_view user) const {
#ifdef _WIN32
  Result<platform::CredentialEntry> entry =
      platform::CredentialEntry::open(std::string(sign_in::kCredentialService), std::string(user));
  if (!entry) return std::nullopt;
  Result<std::string> value = entry->read();
  if (!value) return std::nullopt;
  return *value;
#else
  platform::ProcessOptions options{
      .program = "secret-tool",
      .arguments = {"lookup", "service", "com.vantor.lklauncher", "username", std::string(user)}};
  options.environment.push_back({"DBUS_SESSION_BUS_ADDRESS", secrets.bus_address()});
  Result<platform::ProcessOutcome> outcome =
      platform::run_process(options, {.timeout = std::chrono::seconds(30)});
  if (!outcome || outcome->exit_code != 0) return std::nullopt;
  return outcome->standard_output;
#endif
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
