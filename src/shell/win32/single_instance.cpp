#include "shell/win32/single_instance.h"

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <sddl.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace lk::shell::win32 {
namespace {

using platform::last_os_error;
using platform::win32::UniqueHandle;

// How long a later start keeps trying to reach a first one that is still
// setting up its pipe, or busy with another start.
constexpr DWORD k_connect_attempts = 50;
// With 50 attempts of up to 100 ms each, a later start gives up after about 5 seconds.
constexpr DWORD k_connect_pause_ms = 100;

Result<std::wstring> current_user_sid() {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return last_os_error();
  UniqueHandle token(raw_token);
  // The first call has no buffer and is expected to fail; it only reports the size needed, which
  // covers the TOKEN_USER and the SID stored behind it.
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return last_os_error();
  }
  LPWSTR text = nullptr;
  // User.Sid points into buffer, so the buffer must outlive this conversion.
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return last_os_error();
  }
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

// The pipe of `name` for this user in this session.
Result<std::wstring> pipe_name(std::string_view name, const std::wstring& sid) {
  DWORD session = 0;
  if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) return last_os_error();
  return L"\\\\.\\pipe\\" + platform::win32::to_wide(name) + L"-" + std::to_wstring(session) + L"-" + sid;
}

// Waits for an overlapped operation on `pipe`; false when `stop` came first
// (the operation is then cancelled) or the operation failed.
bool finish_overlapped(HANDLE pipe, OVERLAPPED& overlapped, HANDLE stop, DWORD& transferred) {
  HANDLE events[] = {overlapped.hEvent, stop};
  // When both events are set the lower index wins, so a finished operation counts even during a
  // stop. After a cancel, the blocking GetOverlappedResult is needed because the system may still
  // write to the caller's OVERLAPPED and buffer until the operation has ended.
  if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
    ::CancelIoEx(pipe, &overlapped);
    ::GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
    return false;
  }
  return ::GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) != FALSE;
}

// Reads exactly `size` bytes; false on a stop, an error or an early end.
bool read_exactly(HANDLE pipe, HANDLE stop, HANDLE event, char* into, std::size_t size) {
  // A byte pipe may deliver in pieces: for 10 bytes arriving as 6 and 4, size goes 10, 4, 0. A
  // size of 0 succeeds without reading.
  while (size > 0) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD got = 0;
    BOOL done = ::ReadFile(pipe, into, static_cast<DWORD>(size), &got, &overlapped);
    if (!done && ::GetLastError() != ERROR_IO_PENDING) return false;
    if (!done && !finish_overlapped(pipe, overlapped, stop, got)) return false;
    if (done && !::GetOverlappedResult(pipe, &overlapped, &got, FALSE)) return false;
    // An empty read would leave size unchanged and the loop could spin forever.
    if (got == 0) return false;
    into += got;
    size -= got;
  }
  return true;
}

// A start on its way through the pipe, shared with the thread that sends it.
struct Sending {
  Sending(UniqueHandle to, std::string text) : pipe(std::move(to)), message(std::move(text)) {}

  static DWORD WINAPI thread_main(void* held) {
    std::unique_ptr<std::shared_ptr<Sending>> sending(static_cast<std::shared_ptr<Sending>*>(held));
    (*sending)->run();
    return 0;
  }

  void run() {
    DWORD written = 0;
    bool sent =
        ::WriteFile(pipe.get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr) &&
        written == message.size();
    if (!sent) failure = last_os_error();
    read = sent && ::FlushFileBuffers(pipe.get());
  }

  UniqueHandle pipe;
  std::string message;
  bool read = false;  // set by the thread before it ends: read after the wait
  std::optional<Error> failure;
};

}  // namespace

struct SingleInstance::State {
  UniqueHandle mutex;
  bool first = false;
  std::wstring pipe_name;
  UniqueHandle pipe;  // the first instance's end, made at the claim
  // Manual reset: once set it stays set, so every later wait in the listener sees the stop too.
  UniqueHandle stop = UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread listener;

  // Joining in the destructor's body keeps the pipe and event handles open until the thread has
  // left serve. The handler must not destroy the instance, since the thread would then join
  // itself.
  ~State() {
    if (listener.joinable()) {
      ::SetEvent(stop.get());
      listener.join();
    }
  }

  // One start a connection, until stopped.
  void serve(const StartHandler& on_start) {
    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (;;) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = event.get();
      DWORD unused = 0;
      BOOL connected = ::ConnectNamedPipe(pipe.get(), &overlapped);
      // A client may connect before ConnectNamedPipe is called; that is reported as the error
      // ERROR_PIPE_CONNECTED but is a usable connection.
      DWORD error = connected ? ERROR_PIPE_CONNECTED : ::GetLastError();
      if (error == ERROR_IO_PENDING) {
        if (!finish_overlapped(pipe.get(), overlapped, stop.get(), unused)) {
          // finish_overlapped returns false for a stop and for a failure alike; this zero-timeout
          // wait tells them apart.
          if (::WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) return;
          ::DisconnectNamedPipe(pipe.get());
          continue;
        }
      } else if (error != ERROR_PIPE_CONNECTED) {
        return;
      }
      std::string message(4, '\0');
      bool read = read_exactly(pipe.get(), stop.get(), event.get(), message.data(), 4);
      if (read) {
        std::size_t length = instance_message_length(message);
        // The limit is checked before the resize, so a sender's length cannot force a larger
        // allocation. The body goes behind the prefix: length 20 makes 24 bytes, read from offset
        // 4.
        if (length <= k_instance_message_limit) {
          message.resize(4 + length);
          read = read_exactly(pipe.get(), stop.get(), event.get(), message.data() + 4, length);
        } else {
          read = false;
        }
      }
      ::DisconnectNamedPipe(pipe.get());
      if (::WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) return;
      if (!read) continue;
      // A message that does not decode is dropped. The handler runs on this thread, so no further
      // start is served until it returns.
      if (Result<InstanceStart> start = decode_instance_start(message)) on_start(std::move(*start));
    }
  }
};

SingleInstance::SingleInstance(std::unique_ptr<State> state) : m_state(std::move(state)) {}
SingleInstance::SingleInstance(SingleInstance&&) noexcept = default;
SingleInstance& SingleInstance::operator=(SingleInstance&&) noexcept = default;
SingleInstance::~SingleInstance() = default;

Result<SingleInstance> SingleInstance::claim(std::string_view name) {
  auto state = std::make_unique<State>();
  Result<std::wstring> sid = current_user_sid();
  if (!sid) return Error("cannot read the current user", sid.error());
  Result<std::wstring> pipe = pipe_name(name, *sid);
  if (!pipe) return Error("cannot read the session", pipe.error());
  state->pipe_name = std::move(*pipe);

  std::wstring mutex_name = L"Local\\" + platform::win32::to_wide(name);
  state->mutex.reset(::CreateMutexW(nullptr, FALSE, mutex_name.c_str()));
  if (!state->mutex.valid()) return Error("cannot create the single-instance mutex", last_os_error());
  // Must directly follow the creation: any call that changes the last error in between would spoil
  // the answer. The mutex is never waited on; only its existence counts.
  state->first = ::GetLastError() != ERROR_ALREADY_EXISTS;
  if (!state->first) return SingleInstance(std::move(state));

  // Only this user may open the pipe, never from another machine, and only
  // the first instance may make it.
  std::wstring sddl = L"D:P(A;;GA;;;" + *sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    return Error("cannot describe the pipe's access", last_os_error());
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  state->pipe.reset(::CreateNamedPipeW(
      state->pipe_name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0,
      &attributes));
  ::LocalFree(descriptor);
  if (!state->pipe.valid()) return Error("cannot create the single-instance pipe", last_os_error());
  return SingleInstance(std::move(state));
}

bool SingleInstance::is_first() const {
  return m_state->first;
}

Result<void> SingleInstance::listen(StartHandler on_start) {
  if (!m_state->first) return Error("only the first instance listens");
  if (m_state->listener.joinable()) return Error("the instance listens already");
  State* state = m_state.get();
  // The raw pointer stays valid when the SingleInstance is moved, because the State lives on the
  // heap and only its owner changes.
  m_state->listener = std::thread([state, on_start = std::move(on_start)] { state->serve(on_start); });
  return ok();
}

Result<void> SingleInstance::forward(const InstanceStart& start, std::chrono::milliseconds timeout) const {
  if (m_state->first) return Error("the first instance has nobody to forward to");
  UniqueHandle pipe;
  for (DWORD attempt = 0; attempt < k_connect_attempts && !pipe.valid(); ++attempt) {
    pipe.reset(::CreateFileW(m_state->pipe_name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe.valid()) break;
    DWORD error = ::GetLastError();
    if (error == ERROR_PIPE_BUSY) {
      ::WaitNamedPipeW(m_state->pipe_name.c_str(), k_connect_pause_ms);
    } else if (error == ERROR_FILE_NOT_FOUND) {
      ::Sleep(k_connect_pause_ms);
    } else {
      return Error("cannot reach the running launcher", platform::os_error(static_cast<int>(error)));
    }
  }
  if (!pipe.valid()) return Error("the running launcher does not answer");
  // The pipe's buffer takes the message at once; the flush returns once the
  // first instance has read it all. Both run on a thread of their own that
  // this one waits for a bounded time; one still stuck is cut off with
  // CancelSynchronousIo and, should that not reach it, left to the process's
  // end (it holds its own share of what it uses).
  auto sending = std::make_shared<Sending>(std::move(pipe), encode_instance_start(start));
  auto* held = new std::shared_ptr<Sending>(sending);
  UniqueHandle sender(::CreateThread(nullptr, 0, &Sending::thread_main, held, 0, nullptr));
  if (!sender.valid()) {
    delete held;
    return Error("cannot send the start to the running launcher", last_os_error());
  }
  auto wait_ms = static_cast<DWORD>(timeout.count());
  if (::WaitForSingleObject(sender.get(), wait_ms) != WAIT_OBJECT_0) {
    ::CancelSynchronousIo(sender.get());
    if (::WaitForSingleObject(sender.get(), 1000) != WAIT_OBJECT_0) {
      return Error("the running launcher does not take the start");
    }
  }
  if (sending->read) return ok();
  if (sending->failure) return Error("cannot send the start to the running launcher", *sending->failure);
  return Error("the running launcher does not take the start");
}

#if LK_DEVELOPMENT_BUILD
std::string SingleInstance::pipe_name_for_testing() const {
  return platform::win32::to_utf8(m_state->pipe_name);
}
#endif

}  // namespace lk::shell::win32
