#include "support/win32/headless_session.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "json/reader.h"
#include "platform/process.h"
#include "platform/win32/process_start.h"
#include "platform/win32/wide_text.h"

namespace lk::test {

namespace fs = std::filesystem;
using platform::win32::UniqueHandle;

struct HeadlessSession::State {
  UniqueHandle process;
  UniqueHandle input;
  std::thread reader;
  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::vector<json::Value> lines;
  bool output_ended = false;

  // Reads the output line by line until the program closes it.
  void read(UniqueHandle output) {
    std::string pending;
    char buffer[4096];
    DWORD count = 0;
    while (::ReadFile(output.get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
      pending.append(buffer, count);
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::lock_guard lock(mutex);
        lines.push_back(json::parse(line).value_or(json::Value("<not json> " + line)));
        arrived.notify_all();
      }
    }
    const std::lock_guard lock(mutex);
    output_ended = true;
    arrived.notify_all();
  }

  // The first line after `skip` earlier ones that `match` accepts.
  template <typename Match>
  std::optional<json::Value> wait(Match match, std::chrono::milliseconds patience, std::size_t skip) {
    std::unique_lock lock(mutex);
    std::optional<json::Value> found;
    arrived.wait_for(lock, patience, [&] {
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
};

namespace {

// A pipe whose end for the child is inheritable.
bool make_pipe(UniqueHandle& read_end, UniqueHandle& write_end, bool child_reads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, 0)) return false;
  read_end.reset(read);
  write_end.reset(write);
  return ::SetHandleInformation(child_reads ? write : read, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

HeadlessSession::HeadlessSession(std::unique_ptr<State> state) : m_state(std::move(state)) {}
HeadlessSession::HeadlessSession(HeadlessSession&&) noexcept = default;
HeadlessSession& HeadlessSession::operator=(HeadlessSession&&) noexcept = default;

HeadlessSession::~HeadlessSession() {
  if (!m_state) return;
  if (m_state->process.valid() && ::WaitForSingleObject(m_state->process.get(), 0) == WAIT_TIMEOUT)
    ::TerminateProcess(m_state->process.get(), 1);
  m_state->input.reset();
  if (m_state->reader.joinable()) m_state->reader.join();
}

Result<HeadlessSession> HeadlessSession::start(const fs::path& program,
                                               const std::vector<std::string>& arguments,
                                               const fs::path& error_file) {
  UniqueHandle child_input, parent_input, parent_output, child_output;
  if (!make_pipe(child_input, parent_input, true) || !make_pipe(parent_output, child_output, false))
    return Error("failed to make the pipes");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  UniqueHandle errors(::CreateFileW(error_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!errors.valid()) return Error("failed to open " + platform::win32::to_utf8(error_file.wstring()));
  platform::ProcessOptions options{.program = program, .arguments = arguments};
  Result<platform::win32::StartedProcess> started = platform::win32::create_process(
      options, 0, platform::win32::StandardHandles{child_input.get(), child_output.get(), errors.get()});
  if (!started) return started.error();
  auto state = std::make_unique<State>();
  state->process = std::move(started->process);
  state->input = std::move(parent_input);
  // The child's ends close here, so the output ends when the child's does.
  child_output.reset();
  state->reader = std::thread(
      [raw = state.get(), output = std::move(parent_output)]() mutable { raw->read(std::move(output)); });
  return HeadlessSession(std::move(state));
}

bool HeadlessSession::send(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  DWORD written = 0;
  return m_state->input.valid() &&
         ::WriteFile(m_state->input.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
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
  m_state->input.reset();
  const DWORD waited = ::WaitForSingleObject(m_state->process.get(), static_cast<DWORD>(patience.count()));
  if (waited != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(m_state->process.get(), &code)) return std::nullopt;
  if (m_state->reader.joinable()) m_state->reader.join();
  return static_cast<int>(code);
}

std::vector<json::Value> HeadlessSession::lines() const {
  const std::lock_guard lock(m_state->mutex);
  return m_state->lines;
}

}  // namespace lk::test
