// A child process whose standard input and output are pipes that stay open
// while it runs, for a conversation line by line; its error output goes to a
// file. The child inherits this process's environment with the options'
// overrides.
//
//   Result<PipedChild> child = PipedChild::start(options, folder / "errors.txt");
//   child->write("{\"id\":1}\n");
//   std::size_t count = child->read(buffer);  // 0 once the output has ended
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "platform/process.h"

namespace lk::test {

class PipedChild {
 public:
  // The options' program, arguments, environment and working folder; its
  // input and output settings are this class's.
  static Result<PipedChild> start(const platform::ProcessOptions& options,
                                  const std::filesystem::path& error_file);
  PipedChild(PipedChild&&) noexcept;
  PipedChild& operator=(PipedChild&&) noexcept;
  // A child still running is killed and reaped.
  ~PipedChild();

  // Writes all of `bytes` to the child's input; false once it is closed.
  bool write(std::string_view bytes);
  // Waits for output: the bytes read, 0 once the output has ended. May run
  // on another thread than write() and close_input().
  std::size_t read(std::span<char> buffer);
  void close_input();
  // Ends a child still running at once and reaps it.
  void end();
  // The exit code once the child has ended, waiting up to `patience`;
  // nullopt while it runs (or when a signal ended it).
  std::optional<int> wait(std::chrono::milliseconds patience);

  struct State;

 private:
  explicit PipedChild(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace lk::test
