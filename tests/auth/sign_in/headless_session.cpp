/*
 * Runs the tool behind two FIFOs, writes one JSON line per command and reads lines until the one
 * with the wanted id. Each line read is kept, raw and parsed, so events and answers to other calls
 * that arrive meanwhile can be looked up later. finish() closes the input, reads what is left and
 * remembers the exit code, so calling it again is harmless.
 */
#include "headless_session.h"

#include <sys/stat.h>

#include <csignal>

#include "json/reader.h"

namespace lk::test {
namespace {

namespace fs = std::filesystem;

const fs::path kTool = fs::path(LK_BINARY_DIR) / "tools" / "lk-headless" / "lk-headless";

// The launcher's own variables, cleared so the host's values cannot leak in.
constexpr const char* kClearedVariables[] = {
    "APP_MODE",          "AUTH_MODE", "SDK_TEST_MODE",         "APP_VERSION",   "HOMEPAGE_URL",
    "LK_LAUNCHER_DEBUG", "MODE",      "LARKMOOR_API_BASE_URL", "API_SERVER_URL"};

}  // namespace

HeadlessSession::HeadlessSession(const HeadlessStart& start) {
  // Writing to a pipe whose reader has ended would otherwise kill the whole test program; now the
  // write just fails.
  std::signal(SIGPIPE, SIG_IGN);
  const fs::path in = m_pipes.path() / "in";
  const fs::path out = m_pipes.path() / "out";
  ::mkfifo(in.c_str(), 0600);
  ::mkfifo(out.c_str(), 0600);
  platform::ProcessOptions options{.program = "/bin/sh"};
  // The tool's path becomes $0 and the arguments after it $@. exec replaces the shell, so the exit
  // code is the tool's own.
  options.arguments = {"-c", "exec \"$0\" \"$@\" <\"$LK_TEST_IN\" >\"$LK_TEST_OUT\"", kTool.string()};
  options.arguments.insert(options.arguments.end(), start.arguments.begin(), start.arguments.end());
  for (const char* name : kClearedVariables)
    options.environment.push_back({name, std::nullopt});
  options.environment.push_back({"LK_TEST_IN", in.string()});
  options.environment.push_back({"LK_TEST_OUT", out.string()});
  for (const auto& [name, value] : start.environment)
    options.environment.push_back({name, value});
  options.working_folder = start.working_folder;
  options.output = platform::OutputMode::Inherit;
  Result<platform::ChildProcess> child = platform::ChildProcess::start(options);
  if (!child) throw std::runtime_error("lk-headless did not start: " + child.error().message());
  m_child = std::make_unique<platform::ChildProcess>(std::move(*child));
  // The shell opens its input first, then its output: open ours in that order.
  m_in.open(in, std::ios::binary);
  // Opening a FIFO waits for its other end, so with the reverse order both sides would wait for
  // each other.
  m_out.open(out, std::ios::binary);
}

HeadlessSession::~HeadlessSession() {
  if (!m_exit_code) finish();
}

void HeadlessSession::send(std::string_view line) {
  m_in << line << '\n';
  m_in.flush();
}

// args_json is pasted in unchanged and must already be valid JSON.
std::uint64_t HeadlessSession::begin_call(std::string_view command, std::string_view args_json) {
  const std::uint64_t id = m_next_id++;
  send(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + std::string(command) + R"(","args":)" +
       std::string(args_json) + "}");
  return id;
}

json::Value HeadlessSession::answer(std::uint64_t id) {
  const auto is_answer = [id](const json::Value& line) {
    const json::Value* line_id = line.find("id");
    return line_id != nullptr && line_id->as_u64() == id;
  };
  // The answer may have been read already while waiting for another call.
  for (const json::Value& line : m_lines) {
    if (is_answer(line)) return line;
  }
  for (std::string text; std::getline(m_out, text);) {
    m_raw.push_back(text);
    // A line that is not JSON is kept as a string, so m_lines and m_raw stay in step.
    m_lines.push_back(json::parse(text).value_or(json::Value(text)));
    if (is_answer(m_lines.back())) return m_lines.back();
  }
  return json::Value("<the tool ended without answering>");
}

json::Value HeadlessSession::call(std::string_view command, std::string_view args_json) {
  return answer(begin_call(command, args_json));
}

int HeadlessSession::finish() {
  if (m_exit_code) return *m_exit_code;
  m_in.close();
  // Reading to the end before waiting keeps the tool from blocking on a full pipe.
  for (std::string text; std::getline(m_out, text);) {
    m_raw.push_back(text);
    m_lines.push_back(json::parse(text).value_or(json::Value(text)));
  }
  Result<platform::ProcessOutcome> outcome = m_child->wait();
  // -1 stands for a failed wait or an end without an exit code.
  m_exit_code = outcome && outcome->exit_code ? *outcome->exit_code : -1;
  return *m_exit_code;
}

// Looks just at lines read so far; call finish() first to have them all.
std::vector<json::Value> HeadlessSession::events() const {
  std::vector<json::Value> found;
  for (const json::Value& line : m_lines) {
    if (line.find("event") != nullptr) found.push_back(line);
  }
  return found;
}

json::Value outcome_of(const json::Value& answer) {
  const json::Value* ok = answer.find("ok");
  if (ok != nullptr && ok->as_bool() == true && answer.find("value") != nullptr) return *answer.find("value");
  json::Value failure = json::Value::Object{};
  const json::Value* error = answer.find("error");
  // Without an error field the whole answer is passed on, so a failed comparison shows it.
  failure["error"] = error != nullptr ? *error : answer;
  return failure;
}

}  // namespace lk::test
