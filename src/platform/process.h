// Starting and watching child processes.
//
// A child gets an argument vector (never a shell command line), the parent's
// environment with overrides, an optional working folder, and its standard
// streams connected to the null device, to ours, or to pipes that are read
// while it runs. Output is captured up to a limit per stream; input bytes
// are written while the output is read, so neither side can block the other.
//
//   ProcessOptions options{.program = "tar", .arguments = {"-xf", archive}};
//   Result<ProcessOutcome> outcome = run_process(options, {.timeout = 30s});
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/clock.h"

namespace lk::platform {

// Windows process-creation flags. Accepted on every system: on Linux a new
// process group and a detached process both start a new session (setsid);
// "no window" does nothing.
inline constexpr std::uint32_t kDetachedProcess = 0x00000008;
inline constexpr std::uint32_t kCreateNewProcessGroup = 0x00000200;
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;

// One change to the child's environment: set `name` to `value`, or remove it
// when `value` is nullopt.
struct EnvironmentOverride {
  std::string name;
  std::optional<std::string> value;
};

enum class OutputMode {
  Capture,  // both streams to pipes, collected into ProcessOutcome
  Null,     // both streams to the null device
  Inherit,  // both streams shared with this process
};

struct ProcessOptions {
  // A path, or a bare name looked up in the child's PATH.
  std::filesystem::path program{};
  // The arguments after the program's own name, passed exactly as given.
  std::vector<std::string> arguments{};
  std::vector<EnvironmentOverride> environment{};
  std::optional<std::filesystem::path> working_folder{};
  std::uint32_t creation_flags = 0;
  // Bytes for the child's standard input, which is closed after them;
  // nullopt connects it to the null device.
  std::optional<std::string> input{};
  OutputMode output = OutputMode::Capture;
  // Captured bytes kept per stream; the rest is read and dropped.
  std::size_t output_limit = 64 * 1024 * 1024;
};

struct WaitLimits {
  // The whole wait, input and output included; the child is killed when it
  // passes. nullopt waits for as long as the child runs.
  std::optional<std::chrono::nanoseconds> timeout{};
  // How often the deadline is looked at while nothing else happens.
  std::chrono::nanoseconds poll_interval = std::chrono::milliseconds(50);
  // The clock the deadline is read from; the system clock when null.
  const Clock* clock = nullptr;
};

struct ProcessOutcome {
  // The exit code; nullopt when the child was ended by a signal.
  std::optional<int> exit_code;
  int terminating_signal = 0;
  // The deadline passed: the child was killed and reaped.
  bool timed_out = false;
  std::string standard_output;
  std::string standard_error;
  // A stream went past ProcessOptions::output_limit.
  bool output_truncated = false;
  // Why the input could not be written whole (the child closed its end
  // first); none when all of it was written.
  std::optional<Error> input_error;
};

// A started child. wait() collects its output and reaps it; a child that is
// dropped without being waited for is killed and reaped.
class ChildProcess {
 public:
  static Result<ChildProcess> start(const ProcessOptions& options);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  std::uint32_t id() const;

  // Writes the input, reads the output and waits for the end; may be called
  // once. On a timeout the child is killed and reaped.
  Result<ProcessOutcome> wait(const WaitLimits& limits = {});

  // Ends the child at once (SIGKILL); wait() still reaps it.
  Result<void> kill();

  struct State;

 private:
  explicit ChildProcess(std::unique_ptr<State> state);
  void end_and_reap();

  std::unique_ptr<State> m_state;
};

// start() and wait() in one.
Result<ProcessOutcome> run_process(const ProcessOptions& options, const WaitLimits& limits = {});

// Starts a child that outlives this process's interest in it: a new session,
// standard streams on the null device (whatever `options` says), nobody
// waits for it and it never stays behind as a zombie. Answers its id.
Result<std::uint32_t> start_detached(const ProcessOptions& options);

std::uint32_t current_process_id();

// True while a process with that id exists and has not ended.
bool is_process_alive(std::uint32_t id);

}  // namespace lk::platform
