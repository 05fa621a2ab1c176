#include "shell/main_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace lk::shell {
namespace {

// A loop of the test's own: counts the wakes and cancels it is asked for;
// the test runs the queue when it wants to.
struct CountingLoop {
  std::atomic<int> wakes{0};  // a worker's post wakes from the worker
  std::atomic<int> cancels{0};
  std::mutex mutex;
  std::condition_variable woken;

  LoopWaker waker() {
    return LoopWaker{[this] {
                       std::lock_guard lock(mutex);
                       ++wakes;
                       woken.notify_all();
                     },
                     [this] { ++cancels; }};
  }
  void wait_for_wakes(int count) {
    std::unique_lock lock(mutex);
    woken.wait(lock, [&] { return wakes >= count; });
  }
};

TEST(MainQueue, WakesTheLoopOnceForWorkPostedBeforeItRuns) {
  MainQueue queue;
  CountingLoop loop;
  std::vector<int> ran;
  ASSERT_TRUE(queue.post([&ran] { ran.push_back(1); }));  // before open(): waits for it
  queue.open(loop.waker());
  EXPECT_EQ(loop.wakes, 1);
  ASSERT_TRUE(queue.post([&ran] { ran.push_back(2); }));
  EXPECT_EQ(loop.wakes, 1);  // one wake serves the whole batch
  queue.run_pending();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  ASSERT_TRUE(queue.post([&ran] { ran.push_back(3); }));
  EXPECT_EQ(loop.wakes, 2);
  queue.run_pending();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(loop.cancels, 0);
  queue.close();
  EXPECT_EQ(loop.cancels, 0);  // nothing was on its way
}

TEST(MainQueue, ClosingWithdrawsTheWakeDropsTheWorkAndRefusesMore) {
  MainQueue queue;
  CountingLoop loop;
  queue.open(loop.waker());
  bool ran = false;
  ASSERT_TRUE(queue.post([&ran] { ran = true; }));
  queue.close();
  EXPECT_EQ(loop.cancels, 1);
  EXPECT_FALSE(queue.post([&ran] { ran = true; }));
  queue.run_pending();
  EXPECT_FALSE(ran);
  EXPECT_EQ(loop.wakes, 1);
}

TEST(MainQueue, AWorkerGetsTheMainThreadsAnswerOrAnErrorWhenTheLoopEnds) {
  MainQueue queue;
  CountingLoop loop;
  queue.open(loop.waker());
  EXPECT_TRUE(queue.on_main_thread());
  EXPECT_EQ(call_on_main<int>(queue, [] { return Result<int>(7); }).value_or(0), 7);  // in place

  Result<int> answered = Error("not yet");
  std::thread worker([&] {
    answered = call_on_main<int>(queue, [&queue] { return Result<int>(queue.on_main_thread() ? 42 : -1); });
  });
  // The worker's call arrives as one wake; running it answers the worker.
  loop.wait_for_wakes(1);
  queue.run_pending();
  worker.join();
  EXPECT_EQ(answered.value_or(0), 42);

  Result<int> dropped = 0;
  const int wakes_before = loop.wakes;
  std::thread late_worker([&] { dropped = call_on_main<int>(queue, [] { return Result<int>(1); }); });
  loop.wait_for_wakes(wakes_before + 1);
  queue.close();  // the loop ends before it runs the call
  late_worker.join();
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().message(), "the window's event loop has ended");
}

}  // namespace
}  // namespace lk::shell
