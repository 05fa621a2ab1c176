/*
 * Counts open files under one mutex, with a Slot standing for each one counted. Destroying or
 * overwriting a Slot that still has its budget lowers the count and wakes the waiters. Return and
 * stuck counts tell a wait that can end from one that cannot.
 */
#include "crypto/open_file_budget.h"

#include <algorithm>

#include "crypto/file_reader.h"

namespace lk::crypto {

// With room for zero files take() would never return.
OpenFileBudget::OpenFileBudget(std::size_t files) : m_files(std::max<std::size_t>(files, 1)) {}

OpenFileBudget& OpenFileBudget::of_process() {
  static OpenFileBudget budget(FileReader::open_limit() / 2);
  return budget;
}

OpenFileBudget::Slot& OpenFileBudget::Slot::operator=(Slot&& other) noexcept {
  if (this != &other) {
    if (m_budget != nullptr) m_budget->give_back();
    m_budget = std::exchange(other.m_budget, nullptr);
  }
  return *this;
}

OpenFileBudget::Slot::~Slot() {
  if (m_budget != nullptr) m_budget->give_back();
}

std::optional<OpenFileBudget::Slot> OpenFileBudget::try_take() {
  std::lock_guard lock(m_mutex);
  if (m_taken == m_files) return std::nullopt;
  ++m_taken;
  return Slot(*this);
}

OpenFileBudget::Slot OpenFileBudget::take() {
  std::unique_lock lock(m_mutex);
  m_given_back.wait(lock, [&] { return m_taken < m_files; });
  ++m_taken;
  return Slot(*this);
}

std::uint64_t OpenFileBudget::returns() {
  std::lock_guard lock(m_mutex);
  return m_returns;
}

bool OpenFileBudget::wait_for_room_given_back([[maybe_unused]] Slot own, std::uint64_t returns_seen) {
  bool given_back = false;
  {
    std::unique_lock lock(m_mutex);
    ++m_stuck;
    m_given_back.notify_all();  // a stuck holder more may mean that all are
    // With 3 taken and 2 stuck, both wait. A third stuck holder makes 3 == 3 and gets false at
    // once; its own room, given back on return, then lets the other two answer true.
    m_given_back.wait(lock, [&] { return m_returns != returns_seen || m_stuck == m_taken; });
    --m_stuck;
    given_back = m_returns != returns_seen;
  }
  return given_back;  // `own` is given back as it goes, outside the lock
}

void OpenFileBudget::give_back() {
  {
    std::lock_guard lock(m_mutex);
    --m_taken;
    ++m_returns;
  }
  m_given_back.notify_all();
}

}  // namespace lk::crypto
