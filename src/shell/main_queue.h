// Work handed to the main thread, and waiting for its outcome from a worker.
//
// The host's event loop runs posted work when the queue's waker asks it to
// (an idle source in GLib, a posted window message on Windows). Work posted
// after the loop has ended is dropped, and a worker waiting on dropped work
// gets an error instead of waiting for ever.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/result.h"

namespace lk::shell {

// How the queue reaches the event loop. wake() asks the loop to call
// run_pending() on the main thread soon (from any thread); cancel() withdraws
// a wake that has not been served yet (main thread). Both are called with the
// queue's lock held, so they must not call back into the queue.
struct LoopWaker {
  std::function<void()> wake;
  std::function<void()> cancel;
};

class MainQueue {
 public:
  // Marks the calling thread as the main thread and opens the queue.
  void open(LoopWaker waker);
  // Drops what is pending and refuses what comes later. Main thread only.
  void close();

  bool on_main_thread() const { return std::this_thread::get_id() == m_main; }

  // Runs `work` on the main thread soon; false when the loop has ended.
  bool post(std::function<void()> work);

  // Runs the work posted so far; the loop calls it when woken. Main thread only.
  void run_pending();

 private:
  void wake_locked();

  std::thread::id m_main = std::this_thread::get_id();
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_pending;
  LoopWaker m_waker;
  bool m_woken = false;  // a wake is on its way to the loop
  bool m_closed = false;
};

// Starts `start` on the main thread, which answers through the callback it
// is given (at once or later, for a dialog), and waits for that answer. On
// the main thread itself `start` runs in place and must answer at once.
template <typename T>
Result<T> wait_on_main(MainQueue& queue, std::function<void(std::function<void(Result<T>)>)> start) {
  struct Slot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Result<T>> answer;
  };
  // Answers with an error when dropped unanswered (the loop ended first).
  struct Answerer {
    explicit Answerer(std::shared_ptr<Slot> answer_slot) : slot(std::move(answer_slot)) {}
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;
    std::shared_ptr<Slot> slot;
    ~Answerer() { give(Error("the window's event loop has ended")); }
    void give(Result<T> answer) {
      std::lock_guard lock(slot->mutex);
      if (slot->answer) return;
      slot->answer.emplace(std::move(answer));
      slot->ready.notify_all();
    }
  };

  auto slot = std::make_shared<Slot>();
  auto answerer = std::make_shared<Answerer>(slot);
  auto run = [start, answerer] {
    start([answerer](Result<T> answer) { answerer->give(std::move(answer)); });
  };
  if (queue.on_main_thread()) {
    run();
  } else if (!queue.post(std::move(run))) {
    return Error("the window's event loop has ended");
  }
  answerer.reset();
  std::unique_lock lock(slot->mutex);
  slot->ready.wait(lock, [&] { return slot->answer.has_value(); });
  return std::move(*slot->answer);
}

// Runs `work` on the main thread and answers its result.
template <typename T>
Result<T> call_on_main(MainQueue& queue, std::function<Result<T>()> work) {
  return wait_on_main<T>(queue, [work](std::function<void(Result<T>)> answer) { answer(work()); });
}

}  // namespace lk::shell
