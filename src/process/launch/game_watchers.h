// The watchers of started games, owned by the application and stopped
// before the host they report to goes away. Each watcher runs on a thread
// of its own with a stop request that it checks between its looks; a
// stopped watcher reports nothing, and its game keeps running.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace lk {

class GameWatchers {
 public:
  GameWatchers() = default;
  GameWatchers(const GameWatchers&) = delete;
  GameWatchers& operator=(const GameWatchers&) = delete;
  ~GameWatchers();  // stops them all

  // Runs `watch` on a new thread. Refused (false, and `watch` is dropped
  // unrun) once stop_all() has begun.
  bool start(std::function<void(std::stop_token)> watch);

  // Asks every watcher to stop and waits until each has returned; later
  // starts are refused. Call it before the host goes, never from a watcher.
  void stop_all();

 private:
  struct Watcher {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };

  std::mutex m_mutex;  // guards the two below
  bool m_stopped = false;
  std::list<Watcher> m_watchers;
};

}  // namespace lk
