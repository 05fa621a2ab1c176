// The clock that services take by reference, so tests can drive time
// (SystemClock is the real one; the tests have a manual one of their own).
#pragma once

#include <chrono>

namespace lk::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time (UTC), for time stamps and dates.
  virtual std::chrono::system_clock::time_point system_now() const = 0;
  // Monotonic time, for deadlines and intervals.
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point system_now() const override;
  std::chrono::steady_clock::time_point steady_now() const override;
  void sleep_for(std::chrono::nanoseconds duration) override;
};

}  // namespace lk::platform
