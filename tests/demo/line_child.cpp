/*
 * Starts a program through fork and execve and talks to it over two pipes, one to its standard
 * input and one from its standard output. Output passes through fill() into m_buffer, from which
 * read_line() cuts whole lines; wait() calls fill() too, so text that arrives while waiting is
 * kept for a later read_line(). A descriptor of -1 means that end is closed, and m_reaped records
 * that the pid has been collected. Time limits become one deadline on the steady clock, so
 * repeated polls share it.
 */
#include "line_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace lk::test {
namespace {

// Starts from this process's own variables and lays the overrides on top, so a later override of
// the same name wins. Entries split at the first '=': "A=b=c" is the name A with the value "b=c".
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& overrides) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : overrides) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables)
    entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into the strings of texts, so that vector must outlive the result and stay
// unchanged. The closing null is how execve finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
          .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

LineChild::LineChild(const Options& options) {
  int input_pipe[2];
  int output_pipe[2];
  if (pipe2(input_pipe, O_CLOEXEC) != 0) return;
  if (pipe2(output_pipe, O_CLOEXEC) != 0) {
    close(input_pipe[0]);
    close(input_pipe[1]);
    return;
  }
  const int error_output = options.error_file.empty() ? -1
                                                      : open(options.error_file.c_str(),
                                                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // The argument and environment lists are built before fork, so the child has only dup2, execve
  // and _exit left to call.
  std::vector<std::string> arguments{options.program.string()};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = child_environment(options.environment);
  std::vector<char*> argv = pointers_to(arguments);
  std::vector<char*> envp = pointers_to(environment);

  const pid_t pid = fork();
  if (pid == 0) {
    // dup2 makes copies without the close-on-exec flag: these stay open in the new program, while
    // the pipes' original descriptors close.
    dup2(input_pipe[0], STDIN_FILENO);
    dup2(output_pipe[1], STDOUT_FILENO);
    if (error_output >= 0) dup2(error_output, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // A program that cannot be executed ends here, so started() is still true and the failure
    // shows as exit code 127 from wait().
    _exit(127);
  }
  close(input_pipe[0]);
  // While this process held the writing end open, reading would never report the end of the
  // child's output.
  close(output_pipe[1]);
  if (error_output >= 0) close(error_output);
  m_input = input_pipe[1];
  m_output = output_pipe[0];
  m_pid = pid > 0 ? pid : -1;
  // Writing to a child that has gone then fails in write_line() instead of ending this process.
  signal(SIGPIPE, SIG_IGN);
}

LineChild::~LineChild() {
  terminate();
  close_input();
  if (m_output >= 0) close(m_output);
}

void LineChild::write_line(const std::string& line) {
  std::string text = line + "\n";
  std::size_t done = 0;
  while (m_input >= 0 && done < text.size()) {
    const ssize_t written = write(m_input, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

void LineChild::close_input() {
  if (m_input >= 0) close(m_input);
  m_input = -1;
}

bool LineChild::fill(Clock::time_point deadline) {
  for (;;) {
    // Closed output stays closed: later calls return at once, and read_line() hands out only lines
    // already buffered.
    if (m_output < 0) return false;
    pollfd ready{m_output, POLLIN, 0};
    const int polled = poll(&ready, 1, remaining_ms(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    char chunk[65536];
    const ssize_t got = read(m_output, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      close(m_output);
      m_output = -1;
      return false;
    }
    m_buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

std::optional<std::string> LineChild::read_line(std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    const std::size_t newline = m_buffer.find('\n');
    if (newline != std::string::npos) {
      std::string line = m_buffer.substr(0, newline);
      m_buffer.erase(0, newline + 1);
      return line;
    }
    if (!fill(deadline)) return std::nullopt;
  }
}

std::optional<int> LineChild::wait(std::chrono::milliseconds limit) {
  if (m_pid <= 0 || m_reaped) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      // Set for an exit and for a signal alike, so the status is handed out once and a later
      // wait() gives none.
      m_reaped = true;
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    if (remaining_ms(deadline) == 0) return std::nullopt;
    // The child's end closes its output: wait on that rather than spin; a
    // child whose output is closed already is looked at every 10 ms.
    if (!fill(std::min(deadline, Clock::now() + std::chrono::milliseconds(10))) && m_output < 0)
      usleep(10000);
  }
}

void LineChild::terminate() {
  if (m_pid <= 0 || m_reaped) return;
  kill(m_pid, SIGTERM);
  if (!wait(std::chrono::seconds(5))) {
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_reaped = true;
  }
}

}  // namespace lk::test
