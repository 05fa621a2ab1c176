// A small program that the platform tests start as a child, to see from the
// inside what the child received.
//
//   child_helper args A B ...     writes each argument followed by a NUL byte
//   child_helper env NAME ...     writes "NAME=value" or "NAME unset", one a line
//   child_helper cwd              writes the working folder
//   child_helper cat              copies standard input to standard output
//   child_helper flood N          writes N bytes to each of stdout and stderr, interleaved
//   child_helper exit N           exits with code N
//   child_helper report PATH      writes "pid ppid sid cwd MODE" into PATH ("-": stdout), then exits
//   child_helper fd-open N        exits 0 when descriptor N is open, else 1
//   child_helper hang             waits for a signal
//   child_helper tool NAME ARGS   runs the system tool, prints its output, exits with its code
//   child_helper reg-add-many KEY PREFIX COUNT
//                                 adds COUNT values PREFIX0.. to KEY, one reg run each
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_tools.h"

namespace {

int write_arguments(int count, char** arguments) {
  for (int index = 0; index < count; ++index) {
    std::cout << arguments[index] << '\0';
  }
  return 0;
}

int write_environment(int count, char** names) {
  for (int index = 0; index < count; ++index) {
    const char* value = std::getenv(names[index]);
    if (value == nullptr) {
      std::cout << names[index] << " unset\n";
    } else {
      std::cout << names[index] << '=' << value << '\n';
    }
  }
  return 0;
}

int flood(std::size_t total) {
  const std::string chunk(4096, 'x');
  for (std::size_t written = 0; written < total; written += chunk.size()) {
    const std::size_t size = std::min(chunk.size(), total - written);
    std::fwrite(chunk.data(), 1, size, stdout);
    std::fwrite(chunk.data(), 1, size, stderr);
  }
  return 0;
}

int report(std::string_view path) {
  FILE* file = path == "-" ? stdout : std::fopen(std::string(path).c_str(), "w");
  if (file == nullptr) return 2;
  const char* mode = std::getenv("MODE");
  std::fprintf(file, "%d %d %d %s %s\n", getpid(), getppid(), getsid(0),
               std::filesystem::current_path().c_str(), mode != nullptr ? mode : "-");
  std::fclose(file);
  return 0;
}

int run_tool(int count, char** words) {
  const std::vector<std::string> arguments(words + 1, words + count);
  const auto output = lk::platform::run_system_tool(words[0], arguments);
  if (!output) {
    std::cerr << output.error().message();
    return 125;
  }
  std::cout << output->standard_output;
  std::cerr << output->standard_error;
  return output->exit_code;
}

int add_many(const std::string& key, const std::string& prefix, int count) {
  for (int index = 0; index < count; ++index) {
    const std::string name = prefix + std::to_string(index);
    const auto output = lk::platform::run_system_tool("reg", {"add", key, "/v", name, "/d", name, "/f"});
    if (!output || output->exit_code != 0) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const std::string_view mode = argv[1];
  if (mode == "args") return write_arguments(argc - 2, argv + 2);
  if (mode == "env") return write_environment(argc - 2, argv + 2);
  if (mode == "cwd") {
    std::cout << std::filesystem::current_path().string();
    return 0;
  }
  if (mode == "cat") {
    std::cout << std::cin.rdbuf();
    return 0;
  }
  if (mode == "flood" && argc == 3) return flood(std::strtoull(argv[2], nullptr, 10));
  if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
  if (mode == "report" && argc == 3) return report(argv[2]);
  if (mode == "fd-open" && argc == 3) return fcntl(std::atoi(argv[2]), F_GETFD) >= 0 ? 0 : 1;
  if (mode == "tool" && argc >= 3) return run_tool(argc - 2, argv + 2);
  if (mode == "reg-add-many" && argc == 5) return add_many(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "hang") {
    pause();
    return 0;
  }
  return 64;
}
