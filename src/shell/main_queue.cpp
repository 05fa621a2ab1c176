/*
 * Carries closures from other threads to the main thread: post() appends under the lock and wakes
 * the loop once, and run_pending() takes the whole batch and runs it unlocked.
 */
#include "shell/main_queue.h"

namespace lk::shell {

void MainQueue::open(LoopWaker waker) {
  std::lock_guard lock(m_mutex);
  m_main = std::this_thread::get_id();
  m_waker = std::move(waker);
  m_woken = false;
  m_closed = false;
  if (!m_pending.empty()) wake_locked();
}

void MainQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    dropped.swap(m_pending);
    if (m_woken && m_waker.cancel) m_waker.cancel();
    m_woken = false;
  }
  // `dropped` is destroyed here, on the main thread, outside the lock.
}

bool MainQueue::post(std::function<void()> work) {
  std::lock_guard lock(m_mutex);
  if (m_closed) return false;
  m_pending.push_back(std::move(work));
  wake_locked();
  return true;
}

void MainQueue::wake_locked() {
  if (m_woken || !m_waker.wake) return;  // before open() the work waits for it
  m_woken = true;
  m_waker.wake();
}

void MainQueue::run_pending() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard lock(m_mutex);
    // Swapping the batch out lets an item call post() without deadlock; its new work lands in the
    // emptied queue and, with m_woken cleared, wakes the loop again.
    work.swap(m_pending);
    m_woken = false;
  }
  for (auto& item : work)
    item();
}

}  // namespace lk::shell
