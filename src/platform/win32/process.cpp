/*
 * Starts child processes, feeds and collects their standard streams while waiting, and ends those
 * that outlast their time. `ChildProcess::start` builds the pipes and a job, creates the child
 * suspended, puts it in the job and lets it run. `wait` then hands the shared `State` to a
 * `WaitLoop`, which serves the process handle and the pipe operations in flight from one thread.
 * `State::reaped` records that the child has ended and its pipes are closed; the destructor kills
 * and waits for a child that has not got that far. Detached children use neither pipes nor a job
 * made here.
 */
#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/os_error.h"
#include "platform/win32/process_start.h"
#include "platform/win32/unique_handle.h"

namespace lk::platform {

namespace {

using std::chrono::nanoseconds;
using win32::UniqueHandle;

constexpr DWORD kPipeBuffer = 1 << 20;
constexpr DWORD kPiece = 1 << 16;
// What a killed child answers as its signal, as on Linux (SIGKILL).
constexpr int kKilled = 9;

// The parent's end of one standard stream: an overlapped named pipe, so that
// input, output and the child's end are waited for together.
struct PipeEnd {
  UniqueHandle handle;
  UniqueHandle event;
  // While `pending` is true the system may still use `overlapped` and `buffer`, so neither may be
  // moved, resized or freed before the operation has finished or `close` has cancelled it. `event`
  // is manual-reset and stays signalled after a completion until the next operation resets it.
  OVERLAPPED overlapped{};
  std::string buffer;
  bool pending = false;

  bool open() const { return handle.valid(); }

  // Cancels an operation in flight and waits for it, so that the buffer and
  // OVERLAPPED are free, then closes the pipe.
  void close() {
    if (pending) {
      ::CancelIoEx(handle.get(), &overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(handle.get(), &overlapped, &ignored, TRUE);
      pending = false;
    }
    handle.reset();
  }
};

std::wstring unique_pipe_name() {
  // The process id keeps concurrent processes apart, and the atomic counter keeps threads and
  // repeated calls within one process apart.
  static std::atomic<unsigned> counter{0};
  return L"\\\\.\\pipe\\lk-child-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(::GetTickCount64());
}

// A pipe whose parent end is overlapped and whose child end is inheritable.
// `parent_reads` says which way the bytes go.
Result<UniqueHandle> make_pipe(PipeEnd& parent, bool parent_reads) {
  const std::wstring name = unique_pipe_name();
  const DWORD direction = parent_reads ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND;
  // FILE_FLAG_FIRST_PIPE_INSTANCE makes the call fail if the name already exists. The null
  // security attributes keep the parent's end from being inherited: a child that held the writing
  // end of its own input would never see that input end.
  parent.handle.reset(::CreateNamedPipeW(
      name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer, kPipeBuffer, 0, nullptr));
  if (!parent.open()) return last_os_error();
  parent.event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!parent.event.valid()) return last_os_error();
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const DWORD access =
      parent_reads ? GENERIC_WRITE | FILE_READ_ATTRIBUTES : GENERIC_READ | FILE_WRITE_ATTRIBUTES;
  UniqueHandle child(::CreateFileW(name.c_str(), access, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!child.valid()) return last_os_error();
  return child;
}

Result<UniqueHandle> open_null_device() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle device(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!device.valid()) return last_os_error();
  return device;
}

// One of this process's own standard handles, as an inheritable copy.
UniqueHandle inheritable_copy(DWORD which) {
  const HANDLE own = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  // A process without a console may have no standard handles. The empty handle returned here makes
  // `start` fall back to the null device.
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return UniqueHandle();
  }
  return UniqueHandle(copy);
}

// A job that ends everything the child starts when the child is killed, and
// when the last handle to it closes (this process ending included).
Result<UniqueHandle> make_job() {
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) return last_os_error();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // BREAKAWAY_OK lets a process in the job start one outside it by asking for
  // CREATE_BREAKAWAY_FROM_JOB, as `start_detached` does; such a process outlives the job.
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    return last_os_error();
  return job;
}

}  // namespace

// Lives on the heap behind `ChildProcess::m_state`, so moving a `ChildProcess` leaves the
// OVERLAPPED structures and their events where they are. It may be freed only when no pipe
// operation is in flight, which `reaped` guarantees. `output_limit` applies to standard output and
// standard error separately.
struct ChildProcess::State {
  UniqueHandle process;
  UniqueHandle job;
  DWORD id = 0;
  bool reaped = false;
  bool killed = false;
  PipeEnd input;
  PipeEnd output;
  PipeEnd error;
  std::string input_bytes;
  std::size_t output_limit = 0;

  // Only requests the end: termination completes later, so callers wait on the process handle
  // afterwards. `killed` makes `record_exit` report a signal instead of the exit code 1 given
  // here.
  void terminate() {
    killed = true;
    if (job.valid()) ::TerminateJobObject(job.get(), 1);
    ::TerminateProcess(process.get(), 1);
  }

  void close_pipes() {
    input.close();
    output.close();
    error.close();
  }
};

namespace {

class WaitLoop {
 public:
  WaitLoop(ChildProcess::State& state, const WaitLimits& limits) : m_state(state), m_limits(limits) {
    // `m_clock` may point at this object's own `m_system_clock`, so a `WaitLoop` must not be
    // copied or moved. Without a timeout `m_deadline` stays empty and the loop runs until the
    // child ends.
    m_clock = limits.clock != nullptr ? limits.clock : &m_system_clock;
    if (limits.timeout) m_deadline = m_clock->steady_now() + *limits.timeout;
  }

  Result<ProcessOutcome> run() {
    // With nothing to write, closing the pipe at once gives the child an immediate end of input;
    // left open, a child that reads to the end would wait forever.
    if (m_state.input.open() && m_state.input_bytes.empty()) m_state.input.close();
    start_write();
    start_read(m_state.output);
    start_read(m_state.error);
    bool ended = false;
    while (!ended) {
      // Checked before each wait, so a timeout of zero kills the child on the first pass. `ended`
      // then stays false, which keeps the unfinished input below from being reported as an input
      // error.
      if (deadline_passed()) {
        m_state.terminate();
        m_outcome.timed_out = true;
        break;
      }
      ended = wait_once(wait_milliseconds());
    }
    ::WaitForSingleObject(m_state.process.get(), INFINITE);
    // A child that ended on its own before taking all of its input did not
    // get it; one killed at the deadline timed out.
    if (ended && m_state.input.open() && !m_outcome.input_error)
      m_outcome.input_error = os_error(ERROR_BROKEN_PIPE);
    // Must come before `close_pipes`, which cancels reads in flight and would lose output still in
    // the pipes.
    drain_streams();
    m_state.close_pipes();
    record_exit();
    return std::move(m_outcome);
  }

 private:
  bool deadline_passed() const { return m_deadline && m_clock->steady_now() >= *m_deadline; }

  DWORD wait_milliseconds() const {
    nanoseconds wait = m_limits.poll_interval;
    if (m_deadline) wait = std::min(wait, std::max(nanoseconds(0), *m_deadline - m_clock->steady_now()));
    // Rounded up so that a remainder below one millisecond does not become a wait of 0 and spin
    // until the deadline: 1.2 ms left gives 2. The result is capped at one minute, after which the
    // loop simply comes round again.
    const auto millis = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return static_cast<DWORD>(std::clamp<long long>(millis, 0, 60'000));
  }

  // Waits for the child's end or a finished pipe operation; true when the
  // child has ended.
  bool wait_once(DWORD milliseconds) {
    HANDLE handles[4];
    DWORD count = 0;
    // The process comes first because the lowest signalled index is returned, so its end wins over
    // finished pipe operations; `drain_streams` collects the output left over. Only pending ends
    // are added, since the event of a closed pipe can still be signalled and would end every wait
    // at once.
    handles[count++] = m_state.process.get();
    for (PipeEnd* end : {&m_state.input, &m_state.output, &m_state.error}) {
      if (end->pending) handles[count++] = end->event.get();
    }
    const DWORD result = ::WaitForMultipleObjects(count, handles, FALSE, milliseconds);
    if (result == WAIT_OBJECT_0) return true;
    finish_ready_operations();
    return false;
  }

  void finish_ready_operations() {
    if (operation_done(m_state.input)) finish_write();
    if (operation_done(m_state.output)) finish_read(m_state.output, m_outcome.standard_output);
    if (operation_done(m_state.error)) finish_read(m_state.error, m_outcome.standard_error);
  }

  static bool operation_done(const PipeEnd& end) {
    return end.pending && ::WaitForSingleObject(end.event.get(), 0) == WAIT_OBJECT_0;
  }

  void start_write() {
    PipeEnd& end = m_state.input;
    if (!end.open()) return;
    const std::size_t rest = m_state.input_bytes.size() - m_input_written;
    // Each write takes at most 64 KiB, copied into a buffer that stays untouched until the write
    // finishes. An input of 150000 bytes goes out as 65536, 65536 and 18928 bytes if each write
    // completes in full.
    end.buffer.assign(m_state.input_bytes, m_input_written, std::min<std::size_t>(rest, kPiece));
    ::ResetEvent(end.event.get());
    end.overlapped = OVERLAPPED{};
    end.overlapped.hEvent = end.event.get();
    // A write that succeeds at once also signals its event, so both cases are marked pending and
    // `finish_write` collects the result in one place.
    if (::WriteFile(end.handle.get(), end.buffer.data(), static_cast<DWORD>(end.buffer.size()), nullptr,
                    &end.overlapped) ||
        ::GetLastError() == ERROR_IO_PENDING) {
      end.pending = true;
      return;
    }
    m_outcome.input_error = last_os_error();
    end.close();
  }

  void finish_write() {
    PipeEnd& end = m_state.input;
    DWORD written = 0;
    const BOOL done = ::GetOverlappedResult(end.handle.get(), &end.overlapped, &written, FALSE);
    end.pending = false;
    if (!done) {
      // A child that stops reading simply gets no more input.
      m_outcome.input_error = last_os_error();
      end.close();
      return;
    }
    m_input_written += written;
    // Closing the pipe after the last byte is what tells the child that its input has ended.
    if (m_input_written >= m_state.input_bytes.size()) {
      end.close();
      return;
    }
    start_write();
  }

  void start_read(PipeEnd& end) {
    if (!end.open()) return;
    end.buffer.resize(kPiece);
    ::ResetEvent(end.event.get());
    end.overlapped = OVERLAPPED{};
    end.overlapped.hEvent = end.event.get();
    if (::ReadFile(end.handle.get(), end.buffer.data(), kPiece, nullptr, &end.overlapped) ||
        ::GetLastError() == ERROR_IO_PENDING) {
      end.pending = true;
      return;
    }
    // The end of the stream (every writer closed), or a broken pipe.
    end.close();
  }

  void finish_read(PipeEnd& end, std::string& sink) {
    DWORD count = 0;
    const BOOL done = ::GetOverlappedResult(end.handle.get(), &end.overlapped, &count, FALSE);
    end.pending = false;
    if (!done) {
      end.close();
      return;
    }
    // The inner `min` keeps the unsigned subtraction from wrapping. With a limit of 10, 8 bytes
    // held and 5 read, 2 are kept and the output is marked truncated. Reading goes on past the
    // limit, so the child does not block on a full pipe.
    const std::size_t room = m_state.output_limit - std::min(m_state.output_limit, sink.size());
    const std::size_t kept = std::min<std::size_t>(room, count);
    sink.append(end.buffer.data(), kept);
    if (kept < count) m_outcome.output_truncated = true;
    start_read(end);
  }

  // Whatever the child wrote before it ended is in the pipes; a process it
  // left behind may hold them open, so only what arrives now is read.
  void drain_streams() {
    // Uses the real steady clock rather than `m_clock`, so a supplied clock that stands still
    // cannot keep this loop running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while ((m_state.output.pending || m_state.error.pending) && std::chrono::steady_clock::now() < deadline) {
      HANDLE handles[2];
      DWORD count = 0;
      for (PipeEnd* end : {&m_state.output, &m_state.error}) {
        if (end->pending) handles[count++] = end->event.get();
      }
      // At least one end is pending here, so `count` is never 0. After 20 ms without a completion
      // the loop stops, unless a pipe still holds unread bytes.
      if (::WaitForMultipleObjects(count, handles, FALSE, 20) == WAIT_TIMEOUT && !bytes_waiting()) break;
      if (operation_done(m_state.output)) finish_read(m_state.output, m_outcome.standard_output);
      if (operation_done(m_state.error)) finish_read(m_state.error, m_outcome.standard_error);
    }
  }

  bool bytes_waiting() const {
    for (const PipeEnd* end : {&m_state.output, &m_state.error}) {
      DWORD available = 0;
      if (end->open() && ::PeekNamedPipe(end->handle.get(), nullptr, 0, nullptr, &available, nullptr) &&
          available > 0) {
        return true;
      }
    }
    return false;
  }

  void record_exit() {
    m_state.reaped = true;
    if (m_state.killed) {
      m_outcome.terminating_signal = kKilled;
      return;
    }
    // Windows exit codes are unsigned, so a crash code such as 0xC0000005 appears as the negative
    // number -1073741819.
    DWORD code = 0;
    if (::GetExitCodeProcess(m_state.process.get(), &code)) m_outcome.exit_code = static_cast<int>(code);
  }

  ChildProcess::State& m_state;
  const WaitLimits& m_limits;
  SystemClock m_system_clock;
  const Clock* m_clock = nullptr;
  std::optional<std::chrono::steady_clock::time_point> m_deadline;
  std::size_t m_input_written = 0;
  ProcessOutcome m_outcome;
};

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<State> state) : m_state(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far must be ended before its `State` is replaced, or reads in flight would
    // go on using freed memory.
    end_and_reap();
    m_state = std::move(other.m_state);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  end_and_reap();
}

void ChildProcess::end_and_reap() {
  // The state is null after a move. A reaped child needs nothing more, so repeated calls are
  // harmless.
  if (!m_state || m_state->reaped) return;
  m_state->terminate();
  ::WaitForSingleObject(m_state->process.get(), INFINITE);
  m_state->close_pipes();
  m_state->reaped = true;
}

Result<ChildProcess> ChildProcess::start(const ProcessOptions& options) {
  auto state = std::make_unique<State>();
  // These close when `start` returns, leaving the child with its own inherited copies. If the
  // parent kept a writing end open, the output pipes would not reach their end when the child
  // closes them.
  UniqueHandle child_ends[3];
  if (options.input) {
    Result<UniqueHandle> end = make_pipe(state->input, false);
    if (!end) return end.error();
    child_ends[0] = std::move(*end);
  } else {
    Result<UniqueHandle> device = open_null_device();
    if (!device) return device.error();
    child_ends[0] = std::move(*device);
  }
  for (int stream : {1, 2}) {
    PipeEnd& parent = stream == 1 ? state->output : state->error;
    if (options.output == OutputMode::Capture) {
      Result<UniqueHandle> end = make_pipe(parent, true);
      if (!end) return end.error();
      child_ends[stream] = std::move(*end);
    } else if (options.output == OutputMode::Inherit) {
      child_ends[stream] = inheritable_copy(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    }
    if (!child_ends[stream].valid()) {
      Result<UniqueHandle> device = open_null_device();
      if (!device) return device.error();
      child_ends[stream] = std::move(*device);
    }
  }
  Result<UniqueHandle> job = make_job();
  if (!job) return job.error();
  const win32::StandardHandles handles = {child_ends[0].get(), child_ends[1].get(), child_ends[2].get()};
  Result<win32::StartedProcess> started = win32::create_process(options, CREATE_SUSPENDED, handles);
  if (!started) return started.error();
  // The child joins the job before it runs, so whatever it starts is in it too.
  if (!::AssignProcessToJobObject(job->get(), started->process.get())) {
    // Saved first, because the calls that clean up may overwrite the thread's last error. The
    // child is still suspended and has run none of its code.
    const Error error = last_os_error();
    ::TerminateProcess(started->process.get(), 1);
    ::WaitForSingleObject(started->process.get(), INFINITE);
    return error;
  }
  ::ResumeThread(started->thread.get());
  state->process = std::move(started->process);
  state->job = std::move(*job);
  state->id = started->id;
  state->input_bytes = options.input.value_or(std::string());
  state->output_limit = options.output_limit;
  return ChildProcess(std::move(state));
}

std::uint32_t ChildProcess::id() const {
  return m_state->id;
}

Result<ProcessOutcome> ChildProcess::wait(const WaitLimits& limits) {
  // A child can be waited for once: the first wait closes the pipes and moves the collected output
  // into its result.
  if (m_state->reaped) return Error("the process was already waited for");
  return WaitLoop(*m_state, limits).run();
}

// Does not wait or reap, so a later `wait` still collects the output and reports the signal. After
// a finished `wait` it does nothing.
Result<void> ChildProcess::kill() {
  if (m_state->reaped) return ok();
  m_state->terminate();
  return ok();
}

Result<ProcessOutcome> run_process(const ProcessOptions& options, const WaitLimits& limits) {
  Result<ChildProcess> child = ChildProcess::start(options);
  if (!child) return child.error();
  return child->wait(limits);
}

// A detached child has no console and inherits no handle; it leaves any job
// this process is in where the job allows that.
Result<std::uint32_t> start_detached(const ProcessOptions& options) {
  const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  Result<win32::StartedProcess> started =
      win32::create_process(options, flags | CREATE_BREAKAWAY_FROM_JOB, std::nullopt);
  // A job that forbids breaking away makes the first attempt fail, so any failure is retried
  // without that flag; the caller sees the second attempt's error.
  if (!started) started = win32::create_process(options, flags, std::nullopt);
  if (!started) return started.error();
  return static_cast<std::uint32_t>(started->id);
}

std::uint32_t current_process_id() {
  return static_cast<std::uint32_t>(::GetCurrentProcessId());
}

bool is_process_alive(std::uint32_t id) {
  if (id == 0) return false;
  const UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  // Being denied access still proves that the process exists; other failures count as not alive.
  if (!process.valid()) return ::GetLastError() == ERROR_ACCESS_DENIED;
  // An ended process can still be opened while someone holds a handle to it, so a successful open
  // is not enough: its handle is signalled once it has ended, and a timeout means it still runs.
  return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace lk::platform
