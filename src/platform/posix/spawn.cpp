/*
 * Starts programs by fork and exec and tells the caller whether exec worked. The parent first
 * builds a plan with the resolved program, arguments, environment and stream descriptors, then
 * forks; the child applies the plan and calls execve. A close-on-exec status pipe links the two: a
 * failing child writes its errno there, and a successful exec closes the child's end, so end of
 * file without an error message means success. A detached start adds a process in between, which
 * reports the pid of the final child through the same pipe.
 */
#include "platform/posix/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/os_error.h"

extern char** environ;

namespace lk::platform::posix {

namespace {

namespace fs = std::filesystem;

// Everything the child needs, built before fork() because only
// async-signal-safe calls may run between fork() and exec().
struct ExecPlan {
  std::string program;
  std::vector<std::string> argument_storage;
  std::vector<std::string> environment_storage;
  // These point into the strings of the two storage vectors and end in a null pointer, as execve
  // expects. The storage must not change once they are taken. Moving a plan keeps them valid; a
  // copy would still point into the plan it was copied from.
  std::vector<char*> arguments;
  std::vector<char*> environment;
  std::optional<std::string> working_folder;
  bool new_session = false;
  // The descriptors that become the child's 0, 1 and 2.
  int streams[3] = {-1, -1, -1};
};

bool has_nul(const std::string& text) {
  return text.find('\0') != std::string::npos;
}

// Overrides apply in order, so the last one for a name wins, and one without a value removes the
// variable. The "=" in the prefix keeps a change of PATH from also erasing PATHEXT.
std::vector<std::string> child_environment(const std::vector<EnvironmentOverride>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  for (const EnvironmentOverride& change : overrides) {
    const std::string prefix = change.name + "=";
    std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
    if (change.value) entries.push_back(prefix + *change.value);
  }
  return entries;
}

std::string path_variable(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    if (entry.starts_with("PATH=")) return entry.substr(5);
  }
  return "/usr/local/bin:/usr/bin:/bin";
}

// The program's path: as given when it names a folder, else the first
// executable of that name in the child's PATH.
Result<std::string> resolve_program(const fs::path& program, const std::vector<std::string>& environment) {
  const std::string name = program.string();
  if (name.empty()) return os_error(ENOENT);
  // A relative path is taken from this process's folder, not from the
  // child's working folder, which the child enters before exec.
  if (name.find('/') != std::string::npos) {
    std::error_code error;
    const fs::path absolute = fs::absolute(program, error);
    if (error) return os_error(error.value());
    return absolute.string();
  }
  const std::string search = path_variable(environment);
  std::size_t start = 0;
  // An empty entry stands for ".": "/usr/bin::/bin" tries /usr/bin, then ".", then /bin. The <=
  // gives a trailing colon its empty entry too, and makes an empty PATH one such entry.
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    const std::string folder = end > start ? search.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return os_error(ENOENT);
}

Result<ExecPlan> make_plan(const ProcessOptions& options) {
  ExecPlan plan;
  plan.environment_storage = child_environment(options.environment);
  Result<std::string> program = resolve_program(options.program, plan.environment_storage);
  if (!program) return program.error();
  plan.program = std::move(*program);
  // The child's argv[0] is the program as the caller gave it, not the resolved path.
  plan.argument_storage.push_back(options.program.string());
  plan.argument_storage.insert(plan.argument_storage.end(), options.arguments.begin(),
                               options.arguments.end());
  for (const std::string& argument : plan.argument_storage) {
    // exec reads C strings, so an embedded NUL would silently cut the argument short. The program
    // name is checked here as well, being the first entry.
    if (has_nul(argument)) return os_error(EINVAL);
    plan.arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  plan.arguments.push_back(nullptr);
  for (const std::string& entry : plan.environment_storage) {
    if (has_nul(entry)) return os_error(EINVAL);
    plan.environment.push_back(const_cast<char*>(entry.c_str()));
  }
  plan.environment.push_back(nullptr);
  if (options.working_folder) plan.working_folder = options.working_folder->string();
  plan.new_session = (options.creation_flags & (kDetachedProcess | kCreateNewProcessGroup)) != 0;
  return plan;
}

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// The close-on-exec flag is set as the pipe is created. Set by a later call, it would leave a
// moment in which another thread could start a program that inherits an end and keeps the pipe
// open.
Result<Pipe> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return last_os_error();
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Opened for reading and writing because one descriptor serves as the child's input and as its
// outputs.
Result<UniqueFd> open_null_device() {
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return last_os_error();
  return UniqueFd(fd);
}

// The message a child sends up the status pipe: its exec error, or (from
// the intermediate process of a detached start) the grandchild's pid.
struct StatusMessage {
  enum Kind : int { ExecError = 1, ChildPid = 2 };
  int kind;
  int value;
};

void send_status(int fd, StatusMessage::Kind kind, int value) {
  const StatusMessage message{kind, value};
  // One write of fewer than PIPE_BUF bytes arrives whole.
  [[maybe_unused]] const ssize_t written = ::write(fd, &message, sizeof message);
}

// Runs in the child between fork() and exec(): async-signal-safe calls only.
[[noreturn]] void exec_child(const ExecPlan& plan, int status_fd) {
  sigset_t all_signals;
  sigemptyset(&all_signals);
  // The signal mask survives exec, so signals blocked in the forking thread would stay blocked in
  // the new program; the set installed here is empty. An ignored SIGPIPE survives as well, hence
  // the reset to the default below.
  sigprocmask(SIG_SETMASK, &all_signals, nullptr);
  signal(SIGPIPE, SIG_DFL);
  if (plan.new_session) setsid();
  for (int target = 0; target < 3; ++target) {
    const int source = plan.streams[target];
    if (source < 0) continue;
    // dup2 gives the copy no close-on-exec flag. With equal numbers it would do nothing and leave
    // the flag set, and exec would close the stream, so the flag is cleared directly.
    const int result = source == target ? fcntl(target, F_SETFD, 0) : dup2(source, target);
    if (result < 0) {
      send_status(status_fd, StatusMessage::ExecError, errno);
      // _exit skips the exit handlers and the flushing of stdio buffers, which are copies of the
      // parent's and would otherwise run or be written twice.
      _exit(127);
    }
  }
  if (plan.working_folder && chdir(plan.working_folder->c_str()) != 0) {
    send_status(status_fd, StatusMessage::ExecError, errno);
    _exit(127);
  }
  // Nothing but 0, 1 and 2 crosses exec, whatever other threads opened.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execve(plan.program.c_str(), plan.arguments.data(), plan.environment.data());
  // Reached only when execve failed, since it does not return on success.
  send_status(status_fd, StatusMessage::ExecError, errno);
  _exit(127);
}

struct StatusReport {
  std::optional<int> exec_error;
  std::optional<pid_t> child_pid;
};

// Reads the status pipe until every process that holds its write end has
// exec'd or exited.
StatusReport read_status(int fd) {
  StatusReport report;
  StatusMessage message{};
  for (;;) {
    const ssize_t count = ::read(fd, &message, sizeof message);
    if (count < 0 && errno == EINTR) continue;
    if (count != static_cast<ssize_t>(sizeof message)) break;
    if (message.kind == StatusMessage::ExecError) report.exec_error = message.value;
    if (message.kind == StatusMessage::ChildPid) report.child_pid = message.value;
  }
  return report;
}

// Collects the exit status so that the ended child does not remain as a zombie.
void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Connects the plan's streams: pipes for captured streams, else the null
// device or nothing (inherited).
Result<void> connect_streams(const ProcessOptions& options, bool detached, ExecPlan& plan, ChildPipes& parent,
                             std::vector<UniqueFd>& child_ends, const UniqueFd& null_device) {
  // The plan holds bare descriptor numbers; child_ends and null_device own them and must stay open
  // until after the fork. A stream left at -1 is inherited, which can happen to the outputs but
  // not to the input: without a pipe, that reads from the null device.
  const bool capture = options.output == OutputMode::Capture && !detached;
  const bool to_null = detached || options.output == OutputMode::Null;
  if (options.input && !detached) {
    Result<Pipe> input = make_pipe();
    if (!input) return input.error();
    plan.streams[0] = input->read.get();
    child_ends.push_back(std::move(input->read));
    parent.input = std::move(input->write);
  } else {
    plan.streams[0] = null_device.get();
  }
  UniqueFd* parent_ends[2] = {&parent.output, &parent.error};
  for (int stream = 1; stream <= 2; ++stream) {
    if (capture) {
      Result<Pipe> output = make_pipe();
      if (!output) return output.error();
      plan.streams[stream] = output->write.get();
      child_ends.push_back(std::move(output->write));
      *parent_ends[stream - 1] = std::move(output->read);
    } else if (to_null) {
      plan.streams[stream] = null_device.get();
    }
  }
  return ok();
}

}  // namespace

Result<SpawnedChild> spawn_child(const ProcessOptions& options) {
  Result<ExecPlan> plan = make_plan(options);
  if (!plan) return plan.error();
  Result<UniqueFd> null_device = open_null_device();
  if (!null_device) return null_device.error();
  SpawnedChild child;
  std::vector<UniqueFd> child_ends;
  if (auto connected = connect_streams(options, false, *plan, child.pipes, child_ends, *null_device);
      !connected) {
    return connected.error();
  }
  Result<Pipe> status = make_pipe();
  if (!status) return status.error();
  const pid_t pid = ::fork();
  if (pid < 0) return last_os_error();
  if (pid == 0) exec_child(*plan, status->write.get());
  // The parent must drop its own write end, or read_status would wait forever for the end of the
  // pipe.
  status->write.reset();
  // With the parent's copies closed, a captured stream can reach its end once the child's side is
  // closed.
  child_ends.clear();
  const StatusReport report = read_status(status->read.get());
  if (report.exec_error) {
    // For a program that does not exist, execve fails with ENOENT, the child sends it and exits
    // with 127. That child is collected here because the caller receives an error and no pid to
    // wait for.
    reap(pid);
    return os_error(*report.exec_error);
  }
  child.pid = pid;
  child.own_session = plan->new_session;
  return child;
}

Result<pid_t> spawn_detached(const ProcessOptions& options) {
  Result<ExecPlan> plan = make_plan(options);
  if (!plan) return plan.error();
  // The intermediate process calls setsid itself. The grandchild inherits that session without
  // leading it, so it cannot pick up a controlling terminal by opening one.
  plan->new_session = false;
  Result<UniqueFd> null_device = open_null_device();
  if (!null_device) return null_device.error();
  ChildPipes unused;
  std::vector<UniqueFd> child_ends;
  if (auto connected = connect_streams(options, true, *plan, unused, child_ends, *null_device); !connected) {
    return connected.error();
  }
  Result<Pipe> status = make_pipe();
  if (!status) return status.error();
  const pid_t intermediate = ::fork();
  if (intermediate < 0) return last_os_error();
  if (intermediate == 0) {
    setsid();
    // _Fork, unlike fork, runs no fork handlers, which could wait for locks
    // that other threads of the parent held at the first fork.
    const pid_t grandchild = _Fork();
    if (grandchild == 0) exec_child(*plan, status->write.get());
    if (grandchild < 0) send_status(status->write.get(), StatusMessage::ExecError, errno);
    if (grandchild > 0) send_status(status->write.get(), StatusMessage::ChildPid, grandchild);
    _exit(0);
  }
  status->write.reset();
  // Returns once the intermediate has exited and the grandchild has exec'd or exited, as both hold
  // the write end.
  const StatusReport report = read_status(status->read.get());
  reap(intermediate);
  if (report.exec_error) return os_error(*report.exec_error);
  // Neither an error nor a pid arrived, so the intermediate ended before it could report.
  if (!report.child_pid) return os_error(ECHILD);
  return *report.child_pid;
}

}  // namespace lk::platform::posix
