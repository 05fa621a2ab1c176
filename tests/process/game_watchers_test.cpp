/*
 * Runs watcher threads through GameWatchers and checks how it shuts down: stop_all requests a stop
 * and waits for the threads, and later starts are refused. The watchers count in local atomics
 * captured by reference, so they must have returned before a test ends.
 */
#include "process/launch/game_watchers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace lk {
namespace {

using namespace std::chrono_literals;

TEST(GameWatchersTest, StopAllAsksEveryWatcherToStopAndWaitsForIt) {
  GameWatchers watchers;
  std::atomic<int> running{0};
  std::atomic<int> returned{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(watchers.start([&](std::stop_token stop) {
      ++running;
      while (!stop.stop_requested())
        std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(20ms);  // a watcher that takes its time to return
      ++returned;
    }));
  }
  // Without this wait the stop could come before some watcher had entered its loop.
  while (running.load() < 3)
    std::this_thread::sleep_for(1ms);
  watchers.stop_all();
  // If stop_all just signalled, the 20 ms delay would leave this count short.
  EXPECT_EQ(returned.load(), 3);
}

TEST(GameWatchersTest, StartsAfterTheStopAreRefusedAndNeverRun) {
  GameWatchers watchers;
  watchers.stop_all();
  std::atomic<bool> ran{false};
  EXPECT_FALSE(watchers.start([&](std::stop_token) { ran = true; }));
  // Waits for a watcher started by mistake, so that the flag is final when read.
  watchers.stop_all();
  EXPECT_FALSE(ran.load());
}

TEST(GameWatchersTest, WatchersThatEndedMakeRoomForNewOnes) {
  GameWatchers watchers;
  std::atomic<int> finished{0};
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(watchers.start([&](std::stop_token) { ++finished; }));
  }
  watchers.stop_all();
  EXPECT_EQ(finished.load(), 200);
}

}  // namespace
}  // namespace lk
