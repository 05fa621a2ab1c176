// A child process spoken to line by line: lines written to its standard
// input, lines read from its standard output as they come, each read bounded
// by a time limit. The demo test drives lk-headless and waits for the demo
// server's and the demo game's announcements with it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lk::test {

class LineChild {
 public:
  struct Options {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;  // nullopt removes
    std::filesystem::path error_file;  // its standard error goes there; empty: the test's own
  };

  // Starts the child; started() tells whether that worked.
  explicit LineChild(const Options& options);
  ~LineChild();  // ends the child (SIGTERM, then SIGKILL) and reaps it
  LineChild(const LineChild&) = delete;
  LineChild& operator=(const LineChild&) = delete;

  bool started() const { return m_pid > 0; }

  void write_line(const std::string& line);
  // The next line without its newline; none when the output ends or the
  // limit passes first.
  std::optional<std::string> read_line(std::chrono::milliseconds limit);
  // Waits for the end; the exit code, or none after the limit or a signal.
  std::optional<int> wait(std::chrono::milliseconds limit);
  void terminate();

 private:
  using Clock = std::chrono::steady_clock;
  void close_input();
  // Reads what has come, up to the deadline; false at the end or the deadline.
  bool fill(Clock::time_point deadline);

  int m_pid = -1;
  int m_input = -1;
  int m_output = -1;
  bool m_reaped = false;
  std::string m_buffer;
};

}  // namespace lk::test
