// The machine a benchmark ran on, printed beside its figures so that
// figures from different machines or loads are never mixed up: the
// processor's model, its cores and the load average at the time.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace lk::bench {

// The "model name" of /proc/cpuinfo, or "unknown processor".
inline std::string processor_model() {
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    if (!line.starts_with("model name")) continue;
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
  }
  return "unknown processor";
}

// "machine: <model>, <N> cores, load average <1 min> <5 min> <15 min>".
inline void print_machine_info() {
  double load[3] = {-1, -1, -1};
  (void)getloadavg(load, 3);
  std::printf("machine: %s, %u cores, load average %.2f %.2f %.2f\n", processor_model().c_str(),
              std::thread::hardware_concurrency(), load[0], load[1], load[2]);
}

}  // namespace lk::bench
