#include "support/piped_child.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <thread>

#include "platform/posix/spawn.h"

namespace lk::test {

namespace fs = std::filesystem;

struct PipedChild::State {
  pid_t pid = -1;
  platform::UniqueFd input;
  platform::UniqueFd output;
  std::thread error_drain;
  std::optional<int> exit_code;
  bool reaped = false;

  bool reap(int flags) {
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(pid, &status, flags);
    } while (got < 0 && errno == EINTR);
    if (got != pid) return false;
    reaped = true;
    if (WIFEXITED(status)) exit_code = WEXITSTATUS(status);
    return true;
  }
};

PipedChild::PipedChild(std::unique_ptr<State> state) : m_state(std::move(state)) {}
PipedChild::PipedChild(PipedChild&&) noexcept = default;
PipedChild& PipedChild::operator=(PipedChild&&) noexcept = default;

void PipedChild::end() {
  m_state->input.reset();
  if (!m_state->reaped) {
    ::kill(m_state->pid, SIGKILL);
    m_state->reap(0);
  }
  if (m_state->error_drain.joinable()) m_state->error_drain.join();
}

PipedChild::~PipedChild() {
  if (m_state) end();
}

Result<PipedChild> PipedChild::start(const platform::ProcessOptions& options, const fs::path& error_file) {
  // A write to a child that has gone fails instead of ending this process.
  std::signal(SIGPIPE, SIG_IGN);
  platform::ProcessOptions piped = options;
  piped.input = std::string();
  piped.output = platform::OutputMode::Capture;
  Result<platform::posix::SpawnedChild> spawned = platform::posix::spawn_child(piped);
  if (!spawned) return spawned.error();
  auto state = std::make_unique<State>();
  state->pid = spawned->pid;
  state->input = std::move(spawned->pipes.input);
  state->output = std::move(spawned->pipes.output);
  state->error_drain = std::thread([errors = std::move(spawned->pipes.error), error_file] {
    std::ofstream file(error_file, std::ios::binary);
    char buffer[4096];
    for (ssize_t count; (count = ::read(errors.get(), buffer, sizeof buffer)) != 0;) {
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) break;
      file.write(buffer, count);
      file.flush();
    }
  });
  return PipedChild(std::move(state));
}

bool PipedChild::write(std::string_view bytes) {
  while (!bytes.empty() && m_state->input.valid()) {
    const ssize_t written = ::write(m_state->input.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return bytes.empty();
}

std::size_t PipedChild::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t count = ::read(m_state->output.get(), buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return 0;
  }
}

void PipedChild::close_input() {
  m_state->input.reset();
}

std::optional<int> PipedChild::wait(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!m_state->reaped && !m_state->reap(WNOHANG)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return m_state->exit_code;
}

}  // namespace lk::test
