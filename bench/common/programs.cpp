/*
 * Starts child processes with posix_spawn and turns their exit into a plain success or failure.
 * Every path goes through start, which sets up the child's folder and output, and succeeded, which
 * waits for it. A child that could not be started is carried as id -1 and reported as a failure by
 * the wait, so callers need no separate check. Where output is wanted, a pipe is drained to its
 * end before that wait.
 */
#include "common/programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

extern char** environ;

namespace lk::bench {
namespace {

// Starts the program with its standard output on `output_descriptor` (-1:
// inherited); the child's id, or -1.
pid_t start(const Program& program, int output_descriptor) {
  // These pointers refer to the strings inside `program`, which must outlive the spawn call. The
  // list has to end with a null pointer.
  std::vector<char*> argv;
  for (const std::string& argument : program.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order added, so a relative output file is opened inside the new folder.
  if (!program.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, program.directory.c_str());
  if (!program.output_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, program.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  } else if (output_descriptor >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output_descriptor, 1);
  }
  // This must follow the redirection of standard output: it copies whatever descriptor 1 refers to
  // at that moment.
  if (program.errors_to_output) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

bool succeeded(pid_t child) {
  int status = 0;
  // The test for a negative id comes first because waitpid(-1) would wait for any child and take
  // another one's status.
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the program with its output on a pipe, handing each piece read to `take`.
template <typename Take>
bool run_reading_output(const Program& program, Take take) {
  int pipe_ends[2];
  // Close-on-exec keeps both pipe ends out of the child; the duplicate made as its standard output
  // does not carry the flag.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
  fcntl(pipe_ends[0], F_SETPIPE_SZ, 1 << 20);
  const pid_t child = start(program, pipe_ends[1]);
  // While this process holds a write end, reading would never reach the end of the output.
  close(pipe_ends[1]);
  // Not thread_local: a static thread-local block is made for every thread
  // of the process, the measured code's workers included.
  std::vector<char> buffer(256 * 1024);
  for (ssize_t got; (got = read(pipe_ends[0], buffer.data(), buffer.size())) != 0;) {
    if (got > 0) take(buffer.data(), static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  // Waiting before the pipe is drained could hang, as a child blocked on a full pipe cannot exit.
  return succeeded(child);
}

}  // namespace

bool run_program(const Program& program) {
  return succeeded(start(program, -1));
}

bool run_programs(const std::vector<Program>& programs) {
  std::vector<pid_t> children;
  for (const Program& program : programs)
    children.push_back(start(program, -1));
  bool all = true;
  // The wait stands left of `&&` so that it happens for every child, even after one has failed;
  // otherwise some would be left running and unreaped.
  for (pid_t child : children)
    all = succeeded(child) && all;
  return all;
}

std::optional<std::string> program_output(const Program& program) {
  std::string output;
  // Output read before a failure is thrown away, so callers never get a partial result.
  if (!run_reading_output(program, [&](const char* data, std::size_t size) { output.append(data, size); }))
    return std::nullopt;
  return output;
}

std::optional<std::uint64_t> drained_program_output(const Program& program) {
  std::uint64_t bytes = 0;
  if (!run_reading_output(program, [&](const char*, std::size_t size) { bytes += size; }))
    return std::nullopt;
  return bytes;
}

bool program_exists(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace lk::bench
