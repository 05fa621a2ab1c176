#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/posix/spawn.h"

namespace lk::platform {

struct ChildProcess::State {
  pid_t pid = -1;
  bool own_session = false;
  bool reaped = false;
  posix::ChildPipes pipes;
  std::string input;
  std::size_t output_limit = 0;
};

namespace {

using std::chrono::nanoseconds;

// A descriptor that becomes readable when the process ends; invalid where
// the kernel has none, and the wait then looks at the process every poll.
UniqueFd open_process_fd(pid_t pid) {
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

void set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Writes to a pipe whose reader may be gone without raising SIGPIPE for the
// whole process: the signal is blocked for this thread and a pending one is
// taken away before it is unblocked.
ssize_t write_without_sigpipe(int fd, std::string_view bytes) {
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  const ssize_t written = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 65536));
  const int saved_errno = errno;
  if (written < 0 && saved_errno == EPIPE) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = saved_errno;
  return written;
}

// Reads what is there, closing the descriptor at the end of the stream or
// on an error. A pipe holds at most 1 MiB, so 16 reads take all that was
// there; a writer that never stops cannot keep the wait from its deadline.
void drain(UniqueFd& fd, std::string& sink, std::size_t limit, bool& truncated) {
  char buffer[65536];
  for (int reads = 0; reads < 16;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    ++reads;
    if (count > 0) {
      const std::size_t room = limit - std::min(limit, sink.size());
      const std::size_t kept = std::min(room, static_cast<std::size_t>(count));
      sink.append(buffer, kept);
      if (kept < static_cast<std::size_t>(count)) truncated = true;
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    fd.reset();
    return;
  }
}

void record_status(int status, ProcessOutcome& outcome) {
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.terminating_signal = WTERMSIG(status);
}

// Collects the status of an ended child; false while it still runs.
bool try_reap(ChildProcess::State& state, ProcessOutcome& outcome, bool block) {
  int status = 0;
  for (;;) {
    const pid_t result = ::waitpid(state.pid, &status, block ? 0 : WNOHANG);
    if (result < 0 && errno == EINTR) continue;
    if (result == 0) return false;
    state.reaped = true;
    if (result == state.pid) record_status(status, outcome);
    return true;
  }
}

void kill_child(const ChildProcess::State& state) {
  // A child in a session of its own leads a process group: end the group,
  // so that what it started goes too.
  if (state.own_session) ::kill(-state.pid, SIGKILL);
  ::kill(state.pid, SIGKILL);
}

class WaitLoop {
 public:
  WaitLoop(ChildProcess::State& state, const WaitLimits& limits) : m_state(state), m_limits(limits) {
    m_clock = limits.clock != nullptr ? limits.clock : &m_system_clock;
    if (limits.timeout) m_deadline = m_clock->steady_now() + *limits.timeout;
  }

  Result<ProcessOutcome> run() {
    for (UniqueFd* fd : {&m_state.pipes.input, &m_state.pipes.output, &m_state.pipes.error}) {
      if (fd->valid()) set_nonblocking(fd->get());
    }
    if (m_state.pipes.input.valid() && m_state.input.empty()) m_state.pipes.input.reset();
    const UniqueFd process_fd = open_process_fd(m_state.pid);
    bool ended = false;
    while (!ended) {
      if (deadline_passed()) {
        kill_child(m_state);
        m_outcome.timed_out = true;
        break;
      }
      if (auto waited = poll_once(process_fd); !waited) return waited.error();
      ended = try_reap(m_state, m_outcome, false);
    }
    // A child that ended before taking all of its input did not get it,
    // even when its end was seen before a write could fail.
    if (ended && m_state.pipes.input.valid() && !m_outcome.input_error)
      m_outcome.input_error = os_error(EPIPE);
    // Whatever the child wrote before it ended is still in the pipes; a
    // process it left behind may hold them open, so only what is there now
    // is read.
    drain_streams();
    m_state.pipes = {};
    if (!m_state.reaped) try_reap(m_state, m_outcome, true);
    return std::move(m_outcome);
  }

 private:
  bool deadline_passed() const { return m_deadline && m_clock->steady_now() >= *m_deadline; }

  int poll_timeout_ms() const {
    nanoseconds wait = m_limits.poll_interval;
    if (m_deadline) wait = std::min(wait, std::max(nanoseconds(0), *m_deadline - m_clock->steady_now()));
    const auto millis = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return static_cast<int>(std::clamp<long long>(millis, 0, 60'000));
  }

  Result<void> poll_once(const UniqueFd& process_fd) {
    pollfd fds[4] = {};
    nfds_t count = 0;
    const auto add = [&](const UniqueFd& fd, short events) {
      if (fd.valid()) fds[count++] = pollfd{fd.get(), events, 0};
    };
    add(m_state.pipes.input, POLLOUT);
    add(m_state.pipes.output, POLLIN);
    add(m_state.pipes.error, POLLIN);
    add(process_fd, POLLIN);
    // Without a process descriptor and with no pipes, the poll only paces
    // the look at the child.
    if (::poll(fds, count, poll_timeout_ms()) < 0 && errno != EINTR) return last_os_error();
    for (nfds_t index = 0; index < count; ++index) {
      if (fds[index].revents == 0) continue;
      if (fds[index].fd == m_state.pipes.input.get()) write_input();
      if (fds[index].fd == m_state.pipes.output.get()) {
        drain(m_state.pipes.output, m_outcome.standard_output, m_state.output_limit,
              m_outcome.output_truncated);
      }
      if (fds[index].fd == m_state.pipes.error.get()) {
        drain(m_state.pipes.error, m_outcome.standard_error, m_state.output_limit,
              m_outcome.output_truncated);
      }
    }
    return ok();
  }

  void write_input() {
    const std::string_view rest = std::string_view(m_state.input).substr(m_input_written);
    const ssize_t written = write_without_sigpipe(m_state.pipes.input.get(), rest);
    if (written < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // A child that stops reading (EPIPE) simply gets no more input.
    if (written < 0) {
      m_outcome.input_error = last_os_error();
      m_state.pipes.input.reset();
      return;
    }
    m_input_written += static_cast<std::size_t>(written);
    if (m_input_written == m_state.input.size()) m_state.pipes.input.reset();
  }

  void drain_streams() {
    if (m_state.pipes.output.valid()) {
      drain(m_state.pipes.output, m_outcome.standard_output, m_state.output_limit,
            m_outcome.output_truncated);
    }
    if (m_state.pipes.error.valid()) {
      drain(m_state.pipes.error, m_outcome.standard_error, m_state.output_limit, m_outcome.output_truncated);
    }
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
    end_and_reap();
    m_state = std::move(other.m_state);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  end_and_reap();
}

void ChildProcess::end_and_reap() {
  if (!m_state || m_state->reaped) return;
  kill_child(*m_state);
  ProcessOutcome ignored;
  try_reap(*m_state, ignored, true);
}

Result<ChildProcess> ChildProcess::start(const ProcessOptions& options) {
  Result<posix::SpawnedChild> spawned = posix::spawn_child(options);
  if (!spawned) return spawned.error();
  auto state = std::make_unique<State>();
  state->pid = spawned->pid;
  state->own_session = spawned->own_session;
  state->pipes = std::move(spawned->pipes);
  state->input = options.input.value_or(std::string());
  state->output_limit = options.output_limit;
  return ChildProcess(std::move(state));
}

std::uint32_t ChildProcess::id() const {
  return static_cast<std::uint32_t>(m_state->pid);
}

Result<ProcessOutcome> ChildProcess::wait(const WaitLimits& limits) {
  if (m_state->reaped) return Error("the process was already waited for");
  return WaitLoop(*m_state, limits).run();
}

Result<void> ChildProcess::kill() {
  if (m_state->reaped) return ok();
  kill_child(*m_state);
  return ok();
}

Result<ProcessOutcome> run_process(const ProcessOptions& options, const WaitLimits& limits) {
  Result<ChildProcess> child = ChildProcess::start(options);
  if (!child) return child.error();
  return child->wait(limits);
}

Result<std::uint32_t> start_detached(const ProcessOptions& options) {
  Result<pid_t> pid = posix::spawn_detached(options);
  if (!pid) return pid.error();
  return static_cast<std::uint32_t>(*pid);
}

std::uint32_t current_process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

bool is_process_alive(std::uint32_t id) {
  if (id == 0 || id > static_cast<std::uint32_t>(INT32_MAX)) return false;
  const pid_t pid = static_cast<pid_t>(id);
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // An ended child that nobody has reaped yet still answers kill(); its
  // state letter in /proc tells.
  const Result<std::string> stat = read_file("/proc/" + std::to_string(id) + "/stat");
  if (!stat) return true;
  const std::size_t name_end = stat->rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat->size()) return true;
  const char state = (*stat)[name_end + 2];
  return state != 'Z' && state != 'X';
}

}  // namespace lk::platform
