#include "support/piped_child.h"

#include <windows.h>

#include "platform/win32/process_start.h"
#include "platform/win32/wide_text.h"

namespace lk::test {

namespace fs = std::filesystem;
using platform::win32::UniqueHandle;

struct PipedChild::State {
  UniqueHandle process;
  UniqueHandle input;
  UniqueHandle output;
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

PipedChild::PipedChild(std::unique_ptr<State> state) : m_state(std::move(state)) {}
PipedChild::PipedChild(PipedChild&&) noexcept = default;
PipedChild& PipedChild::operator=(PipedChild&&) noexcept = default;

PipedChild::~PipedChild() {
  if (m_state) end();
}

void PipedChild::end() {
  m_state->input.reset();
  if (m_state->process.valid() && ::WaitForSingleObject(m_state->process.get(), 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(m_state->process.get(), 1);
    ::WaitForSingleObject(m_state->process.get(), INFINITE);
  }
}

Result<PipedChild> PipedChild::start(const platform::ProcessOptions& options, const fs::path& error_file) {
  UniqueHandle child_input, parent_input, parent_output, child_output;
  if (!make_pipe(child_input, parent_input, true) || !make_pipe(parent_output, child_output, false))
    return Error("failed to make the pipes");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  UniqueHandle errors(::CreateFileW(error_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!errors.valid()) return Error("failed to open " + platform::win32::to_utf8(error_file.wstring()));
  Result<platform::win32::StartedProcess> started = platform::win32::create_process(
      options, 0, platform::win32::StandardHandles{child_input.get(), child_output.get(), errors.get()});
  if (!started) return started.error();
  auto state = std::make_unique<State>();
  state->process = std::move(started->process);
  state->input = std::move(parent_input);
  state->output = std::move(parent_output);
  // The child's ends close here, so the output ends when the child's does.
  return PipedChild(std::move(state));
}

bool PipedChild::write(std::string_view bytes) {
  while (!bytes.empty() && m_state->input.valid()) {
    DWORD written = 0;
    if (!::WriteFile(m_state->input.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) ||
        written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return bytes.empty();
}

std::size_t PipedChild::read(std::span<char> buffer) {
  DWORD count = 0;
  if (!::ReadFile(m_state->output.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr))
    return 0;
  return count;
}

void PipedChild::close_input() {
  m_state->input.reset();
}

std::optional<int> PipedChild::wait(std::chrono::milliseconds patience) {
  if (::WaitForSingleObject(m_state->process.get(), static_cast<DWORD>(patience.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(m_state->process.get(), &code)) return std::nullopt;
  return static_cast<int>(code);
}

}  // namespace lk::test
