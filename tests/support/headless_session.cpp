/*
 * Runs a child program over open pipes and lets a test wait for particular lines of its output.
 * One reader thread takes the output and appends each line to a shared list under a mutex, while
 * the calling thread writes requests and searches that list by id or event name. Nothing is taken
 * off the list, so a wait also finds lines that came before it began. Ending has an order: close
 * the input, wait for the exit, then join the reader.
 */
#include "support/headless_session.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "json/reader.h"
#include "support/piped_child.h"
#include "text/path_text.h"

namespace lk::test {

namespace fs = std::filesystem;

// Lives on the heap because the reader thread keeps a plain pointer to it: the session object can
// be moved while the thread runs, and the address stays the same.
struct HeadlessSession::State {
  PipedChild child;
  std::thread reader;
  // Guards raw, lines and output_ended, which the reader thread writes. next_id and exit_code are
  // outside it, so calls that use them must not run on two threads at once.
  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> raw;
  std::vector<json::Value> lines;
  bool output_ended = false;
  std::uint64_t next_id = 1;
  std::optional<int> exit_code;

  explicit State(PipedChild started) : child(std::move(started)) {}

  // Reads the output line by line until the program closes it.
  void read() {
    // Holds the start of a line until the rest arrives: after the chunks {"id":1}\n{"i and d":2}\n
    // the first line is stored at once and {"i waits for the second chunk.
    std::string pending;
    char buffer[4096];
    for (std::size_t count; (count = child.read(buffer)) > 0;) {
      pending.append(buffer, count);
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::lock_guard lock(mutex);
        // Text that is not JSON is kept as a marked string, so lines and raw keep the same
        // indexes. This must come before the next statement, which moves the text away.
        lines.push_back(json::parse(line).value_or(json::Value("<not json> " + line)));
        raw.push_back(std::move(line));
        arrived.notify_all();
      }
    }
    const std::lock_guard lock(mutex);
    // Wakes the waiters too, so a wait for a line that can no longer come ends now and not after
    // its full patience.
    output_ended = true;
    arrived.notify_all();
  }

  // The first line after `skip` earlier ones that `match` accepts.
  template <typename Match>
  std::optional<json::Value> wait(Match match, std::chrono::milliseconds patience, std::size_t skip) {
    std::unique_lock lock(mutex);
    std::optional<json::Value> found;
    arrived.wait_for(lock, patience, [&] {
      // Each wake scans the whole list again, so the count starts from zero. With skip 1 and
      // matches at indexes 2 and 5, index 2 compares 0 with 1 and is passed over, and index 5
      // compares 1 with 1 and is taken.
      std::size_t seen = 0;
      for (const json::Value& line : lines) {
        if (match(line) && seen++ == skip) {
          found = line;
          return true;
        }
      }
      return output_ended;
    });
    return found;
  }

  void end_reader() {
    // The check lets both finish() and the destructor call this; the second call does nothing.
    if (reader.joinable()) reader.join();
  }
};

HeadlessSession::HeadlessSession(std::unique_ptr<State> state) : m_state(std::move(state)) {}
HeadlessSession::HeadlessSession(HeadlessSession&&) noexcept = default;
HeadlessSession& HeadlessSession::operator=(HeadlessSession&&) noexcept = default;

HeadlessSession::~HeadlessSession() {
  // A session that was moved from has no state and nothing to end.
  if (!m_state) return;
  // A program that does not end at the end of its input is ended; either
  // way its output closes, which ends the reader.
  finish();
  m_state->child.end();
  m_state->end_reader();
}

Result<HeadlessSession> HeadlessSession::start(const HeadlessStart& start) {
  platform::ProcessOptions options{
      .program = start.program.empty() ? text::utf8_to_path(LK_HEADLESS_TOOL) : start.program,
      .arguments = start.arguments,
      .environment = start.environment,
      .working_folder = start.working_folder};
  Result<PipedChild> child = PipedChild::start(options, start.error_file);
  if (!child) return child.error();
  auto state = std::make_unique<State>(std::move(*child));
  state->reader = std::thread([raw = state.get()] { raw->read(); });
  return HeadlessSession(std::move(state));
}

bool HeadlessSession::send(std::string_view line) {
  return m_state->child.write(std::string(line) + "\n");
}

std::uint64_t HeadlessSession::begin_call(std::string_view command, std::string_view args_json) {
  const std::uint64_t id = m_state->next_id++;
  // Both texts go in unescaped, so args_json must be valid JSON on one line. A first call of
  // fetch_game_info sends {"id":1,"cmd":"fetch_game_info","args":{}}.
  send(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + std::string(command) + R"(","args":)" +
       std::string(args_json) + "}");
  return id;
}

json::Value HeadlessSession::answer(std::uint64_t id) {
  return wait_for_answer(id).value_or(json::Value("<the tool ended without answering>"));
}

json::Value HeadlessSession::call(std::string_view command, std::string_view args_json) {
  return answer(begin_call(command, args_json));
}

std::optional<json::Value> HeadlessSession::wait_for_answer(std::uint64_t id,
                                                            std::chrono::milliseconds patience) {
  return m_state->wait(
      [id](const json::Value& candidate) {
        const json::Value* line_id = candidate.find("id");
        return line_id != nullptr && line_id->as_u64() == id;
      },
      patience, 0);
}

std::optional<json::Value> HeadlessSession::wait_for_event(std::string_view name,
                                                           std::chrono::milliseconds patience,
                                                           std::size_t skip) {
  std::optional<json::Value> line = m_state->wait(
      [name](const json::Value& candidate) {
        const json::Value* event = candidate.find("event");
        return event != nullptr && *event == json::Value(name);
      },
      patience, skip);
  if (!line) return std::nullopt;
  return *line->find("payload");
}

std::optional<int> HeadlessSession::finish(std::chrono::milliseconds patience) {
  // The code is kept, so a later call, such as the destructor's, returns it without waiting again.
  if (m_state->exit_code) return m_state->exit_code;
  m_state->child.close_input();
  m_state->exit_code = m_state->child.wait(patience);
  // Joined only after an exit, since a running program may still hold its output open. Once a code
  // is returned, lines() has everything the reader stored.
  if (m_state->exit_code) m_state->end_reader();
  return m_state->exit_code;
}

std::vector<json::Value> HeadlessSession::lines() const {
  const std::lock_guard lock(m_state->mutex);
  return m_state->lines;
}

std::vector<std::string> HeadlessSession::raw_lines() const {
  const std::lock_guard lock(m_state->mutex);
  return m_state->raw;
}

std::vector<json::Value> HeadlessSession::events() const {
  std::vector<json::Value> found;
  // lines() returns a copy, so moving values out of it leaves the session's own list whole.
  for (json::Value& line : lines()) {
    if (line.find("event") != nullptr) found.push_back(std::move(line));
  }
  return found;
}

json::Value outcome_of(const json::Value& answer) {
  const json::Value* ok = answer.find("ok");
  if (ok != nullptr && ok->as_bool() == true && answer.find("value") != nullptr) return *answer.find("value");
  json::Value failure = json::Value::Object{};
  const json::Value* error = answer.find("error");
  // An answer without an "error" member, such as the text given when no answer came, becomes the
  // error itself.
  failure["error"] = error != nullptr ? *error : answer;
  return failure;
}

}  // namespace lk::test
