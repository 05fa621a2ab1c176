/*
 * Exercises FileLock on real lock files: exclusion between threads, release after moves, the error
 * for a missing folder, and the attempt that doesn't wait. A lock is held for as long as its
 * FileLock lives, so the tests steer holding and release through scopes, moves and reset.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/os_error.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr int kNoSuchFolder = 3;  // ERROR_PATH_NOT_FOUND
#else
constexpr int kNoSuchFolder = 2;  // ENOENT
#endif

// Each thread opens the lock file on its own, as two processes would.
TEST(FileLockTest, HoldersOfOneLockFileExcludeEachOther) {
  lk::test::TempDir temp;
  const fs::path lock_file = temp.path() / "store.json.lock";
  constexpr int kThreads = 8;
  constexpr int kRounds = 50;
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::vector<std::thread> holders;
  for (int t = 0; t < kThreads; ++t) {
    holders.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        Result<FileLock> lock = FileLock::acquire(lock_file);
        ASSERT_TRUE(lock) << lock.error().chain();
        // Raises the recorded maximum without a mutex. If two holders ever overlapped, the second
        // would get now = 2 and store it; a failed exchange reloads most and the loop checks
        // again.
        const int now = ++inside;
        int most = most_inside.load();
        while (now > most && !most_inside.compare_exchange_weak(most, now)) {
        }
        // Giving up the processor while holding the lock invites the other threads to run, so a
        // broken lock would show as an overlap.
        std::this_thread::yield();
        // The count drops before the lock is released at the end of the loop body, so a thread
        // that no longer holds the lock is never counted.
        --inside;
      }
    });
  }
  for (std::thread& holder : holders)
    holder.join();
  EXPECT_EQ(most_inside.load(), 1);
  EXPECT_TRUE(fs::is_regular_file(lock_file)) << "the lock file stays in place";
}

TEST(FileLockTest, ALockMovedOnIsReleasedOnceByItsLastOwner) {
  lk::test::TempDir temp;
  const fs::path lock_file = temp.path() / "store.json.lock";
  {
    Result<FileLock> first = FileLock::acquire(lock_file);
    ASSERT_TRUE(first);
    FileLock moved = std::move(*first);
    // Three objects are destroyed at the end of this block, but only this one still owns the lock.
    FileLock assigned = std::move(moved);
  }
  // A lock still held here would make this wait for ever.
  EXPECT_TRUE(FileLock::acquire(lock_file));
}

TEST(FileLockTest, AMissingFolderIsTheSystemsText) {
  lk::test::TempDir temp;
  Result<FileLock> lock = FileLock::acquire(temp.path() / "gone" / "store.json.lock");
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().message(), os_error(kNoSuchFolder).message());
}

TEST(FileLockTest, TryingAnswersNothingWhileAnotherHoldsTheLock) {
  lk::test::TempDir temp;
  const fs::path lock_file = temp.path() / "lock";
  Result<std::optional<FileLock>> first = FileLock::try_acquire(lock_file);
  ASSERT_TRUE(first && *first);
  Result<std::optional<FileLock>> second = FileLock::try_acquire(lock_file);
  ASSERT_TRUE(second);
  // A busy lock is a success with an empty optional, not an error, so the outer and inner results
  // are checked separately.
  EXPECT_FALSE(*second);
  // Destroys the held lock, which lets the third attempt succeed.
  first->reset();
  Result<std::optional<FileLock>> third = FileLock::try_acquire(lock_file);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third);
}

}  // namespace
}  // namespace lk::platform
