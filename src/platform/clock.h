// The clock that services take by reference, so tests can drive time.
//
//   SystemClock clock;           // the real one
//   ManualClock test_clock;      // moves only when told to, or when slept on
#pragma once

#include <chrono>
#include <mutex>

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

// A clock that stands still until advanced; sleep_for() advances it at once
// by the duration slept, so code that polls on it runs without waiting.
// Safe to use from several threads.
class ManualClock final : public Clock {
 public:
  ManualClock();
  explicit ManualClock(std::chrono::system_clock::time_point start);

  std::chrono::system_clock::time_point system_now() const override;
  std::chrono::steady_clock::time_point steady_now() const override;
  void sleep_for(std::chrono::nanoseconds duration) override;

  void advance(std::chrono::nanoseconds duration);
  // The total time slept through sleep_for().
  std::chrono::nanoseconds slept() const;

 private:
  mutable std::mutex m_mutex;
  std::chrono::system_clock::time_point m_system;
  std::chrono::steady_clock::time_point m_steady;
  std::chrono::nanoseconds m_slept{0};
};

}  // namespace lk::platform
