// Start-up and memory of the launcher's GTK shell against a bare WebKitGTK
// window showing the same page, run alternately in the same session:
// the time from starting the process to the page's first paint, and the
// resident memory of the window's process and of its whole process tree
// (with WebKit's web and network processes) at that moment. Prints the
// medians and the ratios shell / bare (the goal: at most 1.1 on each).
// Then compares storing the real page's files (the built frontend/dist the
// launcher embeds) as they are with brotli streams; that figure is left out
// when the page was not built before the bench preset was configured.
// Then the shell's first paint with the bench page stored either way.
//
// Run it where there is a display and a session bus:
//   xvfb-run -a dbus-run-session -- build/bench/bench/shell/shell_bench [rounds]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/machine_info.h"

namespace {

struct Sample {
  double startup_ms;
  double window_rss_mb;
  double tree_rss_mb;
};

long rss_kb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The resident memory of `root` and of every process below it.
long tree_rss_kb(int root) {
  std::map<int, std::vector<int>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    children[parent].push_back(std::stoi(name));
  }
  long total = 0;
  std::vector<int> pending{root};
  while (!pending.empty()) {
    int pid = pending.back();
    pending.pop_back();
    total += rss_kb(pid);
    for (int child : children[pid])
      pending.push_back(child);
  }
  return total;
}

// Starts the program, waits for its "painted" line, measures, lets it go.
Sample run_once(const std::vector<std::string>& command) {
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) std::exit(1);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[1]);
    close(from_child[0]);
    std::vector<char*> argv;
    for (const std::string& arg : command)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  std::string seen;
  char buffer[256];
  while (seen.find("painted\n") == std::string::npos) {
    ssize_t got = read(from_child[0], buffer, sizeof buffer);
    if (got <= 0) {
      std::cerr << command[0] << " ended before its page was painted\n";
      std::exit(1);
    }
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  Sample sample{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                static_cast<double>(rss_kb(pid)) / 1024.0, static_cast<double>(tree_rss_kb(pid)) / 1024.0};
  if (write(to_child[1], "\n", 1) != 1) kill(pid, SIGTERM);
  close(to_child[1]);
  close(from_child[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string read_output(const std::string& program) {
  FILE* pipe = popen(program.c_str(), "r");
  std::string text;
  char buffer[256];
  while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr)
    text += buffer;
  if (pipe != nullptr) pclose(pipe);
  return text;
}

#ifdef LK_EMBEDDED_PAGE
// The program's size with the real page stored either way.
double file_mib(const char* path) {
  std::error_code failure;
  const auto size = std::filesystem::file_size(path, failure);
  return failure ? 0.0 : static_cast<double>(size) / (1024.0 * 1024.0);
}

void compare_storage() {
  std::istringstream identity(read_output(LK_SERVE_IDENTITY));
  std::istringstream brotli(read_output(LK_SERVE_BROTLI));
  double stored_plain = 0, size = 0, ns_plain = 0, first_plain = 0;
  double stored_brotli = 0, ns_brotli = 0, first_brotli = 0;
  identity >> stored_plain >> size >> ns_plain >> first_plain;
  brotli >> stored_brotli >> size >> ns_brotli >> first_brotli;
  std::printf("\npage files (%s): %.0f bytes\n", LK_EMBEDDED_PAGE, size);
  std::printf(
      "  stored as they are: %9.0f bytes in the program, all files served first in %8.3f ms, "
      "then in %8.3f ms\n",
      stored_plain, first_plain / 1e6, ns_plain / 1e6);
  std::printf(
      "  stored as brotli:   %9.0f bytes in the program, all files served first in %8.3f ms, "
      "then in %8.3f ms\n",
      stored_brotli, first_brotli / 1e6, ns_brotli / 1e6);
  std::printf("  brotli saves %.0f bytes (%.1f %%) and costs %.3f ms when first served\n",
              stored_plain - stored_brotli, 100.0 * (stored_plain - stored_brotli) / stored_plain,
              (first_brotli - first_plain) / 1e6);
  std::printf("  program with the page as it is: %.2f MiB, as brotli: %.2f MiB\n",
              file_mib(LK_SERVE_IDENTITY), file_mib(LK_SERVE_BROTLI));
}
#else
void compare_storage() {
  std::printf(
      "\npage files: not measured, the page was not built (cd frontend && npm ci && npm run build,\n"
      "then configure the bench preset again)\n");
}
#endif

void compare_first_paint(double identity_ms, double brotli_ms) {
  std::printf(
      "\nshell start to first paint of the bench page, median: files as they are %.1f ms, "
      "brotli %.1f ms\n",
      identity_ms, brotli_ms);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::stoi(argv[1]) : 10;
  std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("lk-shell-bench-" + std::to_string(getpid()));
  std::string page = "file://" + std::string(LK_BENCH_PAGE) + "/index.html";
  std::vector<Sample> shell;
  std::vector<Sample> bare;
  std::vector<Sample> shell_identity;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the caches up
    const std::string id = "com.vantor.lklauncher.bench" + std::to_string(round);
    Sample ours = run_once({LK_SHELL_BENCH_APP, id, data.string()});
    Sample reference = run_once({LK_BARE_WEBKIT_WINDOW, page});
    Sample ours_identity = run_once({LK_SHELL_BENCH_APP_IDENTITY, id + "i", data.string()});
    if (round == 0) continue;
    shell.push_back(ours);
    bare.push_back(reference);
    shell_identity.push_back(ours_identity);
  }
  std::filesystem::remove_all(data);

  auto column = [](const std::vector<Sample>& samples, double Sample::*field) {
    std::vector<double> values;
    for (const Sample& sample : samples)
      values.push_back(sample.*field);
    return median(values);
  };
  std::printf("%d rounds, medians          shell      bare    shell/bare\n", rounds);
  const std::pair<const char*, double Sample::*> rows[] = {
      {"start to first paint (ms)", &Sample::startup_ms},
      {"window process RSS (MiB) ", &Sample::window_rss_mb},
      {"process tree RSS (MiB)   ", &Sample::tree_rss_mb}};
  for (const auto& [label, field] : rows) {
    double ours = column(shell, field);
    double reference = column(bare, field);
    std::printf("%s %9.1f %9.1f %9.2fx\n", label, ours, reference, ours / reference);
  }
  lk::bench::print_machine_info();
  compare_storage();
  compare_first_paint(column(shell_identity, &Sample::startup_ms), column(shell, &Sample::startup_ms));
  return 0;
}
