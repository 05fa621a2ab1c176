// A conversation with a running lk-headless (or any JSON-lines program): its
// standard input and output are pipes that stay open (support/piped_child.h),
// so a test writes the next line once an earlier answer or event has come
// (a sign-in step that runs as a task has ended, the game has ended, a
// download has begun). Its standard error goes to a file.
//
//   Result<HeadlessSession> session = HeadlessSession::start({.arguments = {"--cdn-host", origin}});
//   json::Value answer = session->call("fetch_game_info");
//   session->wait_for_event("game-ended", 60s);
//   session->finish();
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/value.h"
#include "platform/process.h"

namespace lk::test {

struct HeadlessStart {
  // The built lk-headless when empty.
  std::filesystem::path program{};
  std::vector<std::string> arguments{};  // the tool's options and "--" start arguments
  // Over this process's environment.
  std::vector<platform::EnvironmentOverride> environment{};
  std::optional<std::filesystem::path> working_folder{};
  // The program's standard error.
  std::filesystem::path error_file{};
};

class HeadlessSession {
 public:
  // Patience for an answer, an event or the end when none is given: long
  // enough for a loaded machine, short enough that a lost line fails.
  static constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(2);

  static Result<HeadlessSession> start(const HeadlessStart& start);
  HeadlessSession(HeadlessSession&&) noexcept;
  HeadlessSession& operator=(HeadlessSession&&) noexcept;
  // A program still running is ended.
  ~HeadlessSession();

  // Writes one line (the newline is added).
  bool send(std::string_view line);
  // Sends {"id":n,"cmd":command,"args":args} with the next id and answers
  // its answer line, or a text that says none came.
  json::Value call(std::string_view command, std::string_view args_json = "{}");
  // The same in two halves, for calls that run at the same time.
  std::uint64_t begin_call(std::string_view command, std::string_view args_json = "{}");
  json::Value answer(std::uint64_t id);
  // The answer line of call `id`, once it has come.
  std::optional<json::Value> wait_for_answer(std::uint64_t id,
                                             std::chrono::milliseconds patience = kPatience);
  // The payload of the first event `name` after the `skip` earlier ones.
  std::optional<json::Value> wait_for_event(std::string_view name,
                                            std::chrono::milliseconds patience = kPatience,
                                            std::size_t skip = 0);
  // Closes the input and waits for the end: the exit code, or nullopt when
  // the program did not end in time (or a signal ended it).
  std::optional<int> finish(std::chrono::milliseconds patience = kPatience);

  // Every line so far, in order: parsed, and as the program wrote them.
  std::vector<json::Value> lines() const;
  std::vector<std::string> raw_lines() const;
  std::vector<json::Value> events() const;

  struct State;

 private:
  explicit HeadlessSession(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

// The answer's value when ok, else {"error": text}.
json::Value outcome_of(const json::Value& answer);

}  // namespace lk::test
