// A conversation with a running lk-headless (or any JSON-lines program) on
// Windows: its standard input and output are pipes that stay open, so a
// test writes the next line once an earlier answer or event has arrived
// (the game has ended, a download has begun). Its standard error goes to a
// file. The child inherits this process's environment.
//
//   Result<HeadlessSession> session = HeadlessSession::start(tool, {"--cdn-host", origin}, log);
//   session->send(R"({"id":1,"cmd":"launch_game"})");
//   session->wait_for_event("game-ended", 60s);
//   session->finish(30s);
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

namespace lk::test {

class HeadlessSession {
 public:
  static Result<HeadlessSession> start(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments,
                                       const std::filesystem::path& error_file);
  HeadlessSession(HeadlessSession&&) noexcept;
  HeadlessSession& operator=(HeadlessSession&&) noexcept;
  ~HeadlessSession();

  // Writes one line (the newline is added).
  bool send(std::string_view line);
  // The answer line of call `id`, once it has come.
  std::optional<json::Value> wait_for_answer(std::uint64_t id, std::chrono::milliseconds patience);
  // The payload of the first event `name` after the `skip` earlier ones.
  std::optional<json::Value> wait_for_event(std::string_view name, std::chrono::milliseconds patience,
                                            std::size_t skip = 0);
  // Closes the input and waits for the end: the exit code, or nullopt when
  // the program had to be ended.
  std::optional<int> finish(std::chrono::milliseconds patience);
  // Every line so far.
  std::vector<json::Value> lines() const;

  struct State;

 private:
  explicit HeadlessSession(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace lk::test
