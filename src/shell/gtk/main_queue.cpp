/*
 * Collects work from several threads and runs it on the GLib main loop in posting order. A nonzero
 * m_source means that an idle source is already waiting, so a burst of posts shares one run.
 */
#include "shell/gtk/main_queue.h"

#include <glib.h>

namespace lk::shell::gtk {

void MainQueue::open() {
  std::lock_guard lock(m_mutex);
  m_main = std::this_thread::get_id();
  m_closed = false;
}

void MainQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    dropped.swap(m_pending);
    if (m_source != 0) g_source_remove(m_source);
    m_source = 0;
  }
  // `dropped` is destroyed here, on the main thread, outside the lock.
}

bool MainQueue::post(std::function<void()> work) {
  std::lock_guard lock(m_mutex);
  if (m_closed) return false;
  m_pending.push_back(std::move(work));
  if (m_source == 0) {
    m_source = g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::run_pending, this, nullptr);
  }
  return true;
}

int MainQueue::run_pending(void* self) {
  auto* queue = static_cast<MainQueue*>(self);
  std::deque<std::function<void()>> work;
  {
    std::lock_guard lock(queue->m_mutex);
    work.swap(queue->m_pending);
    queue->m_source = 0;
  }
  // The items run outside the lock, so one may call post() itself; its work waits for the next
  // source.
  for (auto& item : work)
    item();
  return G_SOURCE_REMOVE;
}

}  // namespace lk::shell::gtk
