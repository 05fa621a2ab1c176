/*
 * Answers SystemClock's calls from the standard library's clocks; sleeping blocks the calling
 * thread for at least the given duration.
 */
#include "platform/clock.h"

#include <thread>

namespace lk::platform {

std::chrono::system_clock::time_point SystemClock::system_now() const {
  return std::chrono::system_clock::now();
}

std::chrono::steady_clock::time_point SystemClock::steady_now() const {
  return std::chrono::steady_clock::now();
}

void SystemClock::sleep_for(std::chrono::nanoseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace lk::platform
