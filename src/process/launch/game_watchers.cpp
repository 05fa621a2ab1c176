#include "process/launch/game_watchers.h"

#include <utility>

namespace lk {

GameWatchers::~GameWatchers() {
  stop_all();
}

bool GameWatchers::start(std::function<void(std::stop_token)> watch) {
  std::lock_guard lock(m_mutex);
  if (m_stopped) return false;
  // The threads of games that have ended are joined here (at once: they
  // have returned), so the list holds only the games still watched.
  m_watchers.remove_if([](const Watcher& watcher) { return watcher.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  m_watchers.push_back({done, std::jthread([watch = std::move(watch), done](std::stop_token stop) {
                          watch(std::move(stop));
                          done->store(true);
                        })});
  return true;
}

void GameWatchers::stop_all() {
  std::list<Watcher> stopping;
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    stopping.swap(m_watchers);
  }
  for (Watcher& watcher : stopping)
    watcher.thread.request_stop();
  stopping.clear();  // each jthread joins its thread
}

}  // namespace lk
