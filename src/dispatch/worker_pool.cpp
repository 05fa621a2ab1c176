/*
 * Worker threads take tasks in order from one queue, and a single mutex guards the queue, the
 * running count and the stop flag.
 */
#include "dispatch/worker_pool.h"

namespace lk {

WorkerPool::WorkerPool(std::size_t threads) {
  m_threads.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i)
    m_threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (std::thread& thread : m_threads)
    thread.join();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard guard(m_mutex);
    m_queue.push_back(std::move(task));
  }
  m_wake.notify_one();
}

void WorkerPool::wait_until_idle() {
  std::unique_lock guard(m_mutex);
  m_idle.wait(guard, [this] { return m_queue.empty() && m_running == 0; });
}

void WorkerPool::work() {
  std::unique_lock guard(m_mutex);
  for (;;) {
    m_wake.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
    if (m_queue.empty()) return;  // stopping and nothing left
    std::function<void()> task = std::move(m_queue.front());
    m_queue.pop_front();
    // Counted before unlocking, or wait_until_idle could see an empty queue while this task had
    // yet to run.
    ++m_running;
    // With the lock released, other workers go on and a task may itself submit more.
    guard.unlock();
    task();
    task = nullptr;  // the task's captures go before the pool counts it as ended
    guard.lock();
    --m_running;
    if (m_queue.empty() && m_running == 0) m_idle.notify_all();
  }
}

}  // namespace lk
