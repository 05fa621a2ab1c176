// A clock that stands still until advanced; sleep_for() advances it at once
// by the duration slept, so code that polls on it runs without waiting.
// Safe to use from several threads.
#pragma once

#include <chrono>
#include <mutex>

#include "platform/clock.h"

namespace lk::test {

class ManualClock final : public platform::Clock {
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

}  // namespace lk::test
