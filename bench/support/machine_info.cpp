/*
 * Builds one line of text about the machine afresh on each call, from small helpers that read the
 * system. Where the processor name or load cannot be read, a placeholder text takes its place, so
 * the line is still printed.
 */
#include "support/machine_info.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

namespace lk::bench {
namespace {

// The first "model name" of /proc/cpuinfo, or "unknown processor".
std::string processor_name() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (!line.starts_with("model name")) continue;
    const std::size_t colon = line.find(':');
    // Skips the colon and the space after it. An empty value is allowed, since substr() at exactly
    // the line's length gives an empty string and throws only beyond it.
    if (colon != std::string::npos && colon + 2 <= line.size()) return line.substr(colon + 2);
  }
  return "unknown processor";
}

std::string load_average() {
  double load[3] = {};
  if (getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return text;
}

}  // namespace

std::string machine_info() {
  return "machine: " + processor_name() + ", " + std::to_string(std::thread::hardware_concurrency()) +
         " cores, load average " + load_average() + ", " + utc_now();
}

void print_machine_info() {
  std::printf("  %s\n", machine_info().c_str());
}

}  // namespace lk::bench
