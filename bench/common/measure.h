// Time and memory readings shared by the benchmarks.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace lk::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident set of this process image (VmHWM, fresh after exec) in
// KiB, or -1.
inline long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace lk::bench
