/*
 * Keeps a system time, a steady time and a total of time slept that move only when a caller moves
 * them. Sleeping and advancing shift both times by the same duration, but only sleeping adds to
 * the total. One mutex guards all three, so no reader sees a half-made step.
 */
#include "support/manual_clock.h"

namespace lk::test {

ManualClock::ManualClock() : ManualClock(std::chrono::system_clock::time_point{}) {}

ManualClock::ManualClock(std::chrono::system_clock::time_point start) : m_system(start) {}

std::chrono::system_clock::time_point ManualClock::system_now() const {
  const std::lock_guard lock(m_mutex);
  return m_system;
}

std::chrono::steady_clock::time_point ManualClock::steady_now() const {
  const std::lock_guard lock(m_mutex);
  return m_steady;
}

void ManualClock::sleep_for(std::chrono::nanoseconds duration) {
  const std::lock_guard lock(m_mutex);
  m_slept += duration;
  // The system clock's tick may be coarser than a nanosecond, so the cast is explicit and cuts off
  // the rest: with microsecond ticks, 1500 ns adds 1 us here and the full 1500 ns to the steady
  // time.
  m_system += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
  m_steady += duration;
}

void ManualClock::advance(std::chrono::nanoseconds duration) {
  const std::lock_guard lock(m_mutex);
  m_system += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
  m_steady += duration;
}

std::chrono::nanoseconds ManualClock::slept() const {
  const std::lock_guard lock(m_mutex);
  return m_slept;
}

}  // namespace lk::test
