// The native watcher run in this process on a clock the test drives, with
// real files, real boxes answered from a script and a real stand-in
// launcher.
#include "migration/migration_watcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "migration_test_home.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/manual_clock.h"

namespace lk::migration {
namespace {

namespace fs = std::filesystem;
using testing::migration_box_line;

// A manual clock that lets the test change the world at each pause.
class SteppedClock final : public platform::Clock {
 public:
  // Receives the number of the pause, counted from 1. What it writes to disk is there for the
  // watcher's next look at the status.
  std::function<void(int pause)> on_pause = [](int) {};

  std::chrono::system_clock::time_point system_now() const override { return m_clock.system_now(); }
  std::chrono::steady_clock::time_point steady_now() const override { return m_clock.steady_now(); }
  // Time moves on before the callback runs, so a callback that asks the clock sees the pause as
  // already over.
  void sleep_for(std::chrono::nanoseconds duration) override {
    m_clock.sleep_for(duration);
    on_pause(++m_pauses);
  }
  int pauses() const { return m_pauses; }
  std::chrono::nanoseconds slept() const { return m_clock.slept(); }

 private:
  test::ManualClock m_clock;
  int m_pauses = 0;
};

// Sets up an install folder and an installer copy for the watcher to clean up. The test home is a
// member, so HOME and TMPDIR already point into it when the constructor body runs.
class MigrationWatcher : public ::testing::Test {
 protected:
  MigrationWatcher() {
    fs::create_directories(install());
    fs::create_directories(paths().installer_copy.parent_path());
    // The copy has to exist beforehand, or copy_is_gone would hold without any clean-up. A
    // constructor cannot use ASSERT, hence EXPECT.
    EXPECT_TRUE(platform::write_file_atomically(paths().installer_copy, "MZ installer"));
  }

  // The blank and the apostrophe show that the path gets through to the launcher start unchanged.
  fs::path install() const { return m_home.home() / "Old Launcher's"; }
  // Whether a launcher runs is asked of every process on the machine, so
  // the tests name theirs as nothing else does.
  WatcherPaths paths(const char* launcher = "LKLauncher_watcher_test") const {
    return {m_home.temp() / "lklauncher-legacy-migrate-status.txt", install() / launcher,
            m_home.temp() / "lklauncher-migrate-AbC123" / "lklauncher-migrate-77-setup.exe"};
  }
  void write_status(std::string_view text) const {
    ASSERT_TRUE(platform::write_file_atomically(paths().status_file, text));
  }
  // The program chooses its role by the name it runs under, so the name must begin with
  // "LKLauncher" for it to act as the launcher.
  void place_stand_in(const char* name) const { fs::copy_file(LK_FAKE_INSTALLER, install() / name); }
  // Asks for the folder and not for the file, so a clean-up that left the empty folder would fail.
  bool copy_is_gone() const { return !fs::exists(paths().installer_copy.parent_path()); }

  // Waits for the detached stand-in launcher's record of its start.
  std::string stand_in_record() const {
    const fs::path record = m_home.temp() / "stand-in-started.txt";
    // Real time, since the launcher is a separate process that knows nothing of the test's clock:
    // at most 400 waits of 50 ms, or 20 seconds. The record is renamed into place when complete,
    // so once it exists it can be read whole.
    for (int attempt = 0; attempt < 400 && !fs::exists(record); ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return platform::read_file(record).value_or("<not started>");
  }

  testing::MigrationTestHome m_home;
  SteppedClock m_clock;
};

TEST_F(MigrationWatcher, TimesOutAfterTenMinutesOfPollingTwiceASecond) {
  // This state is not a result, so the watcher goes on polling until its time is up.
  write_status("launching\nstarting embedded installer\n");
  EXPECT_EQ(run_migration_watcher(paths(), m_clock), 1);
  // 1200 pauses of half a second make 600 seconds, the ten minutes checked next.
  EXPECT_EQ(m_clock.pauses(), 1200);
  EXPECT_EQ(m_clock.slept(), std::chrono::minutes(10));
  EXPECT_EQ(m_home.boxes(), std::vector<std::string>{migration_box_line("Migration installer timed out.")});
  EXPECT_TRUE(copy_is_gone());
}

TEST_F(MigrationWatcher, WaitsForAMissingOrHalfWrittenFileAndShowsTheMessageUnchanged) {
  // There is no file until pause 3, then half a state, then a state with half a message. None of
  // these may end the wait or show a box; the first complete text comes at pause 7, and the
  // watcher must stop there without another pause.
  m_clock.on_pause = [&](int pause) {
    if (pause == 3) write_status("fai");
    if (pause == 5) write_status("failed\nThe disk's fu");
    if (pause == 7) write_status("FAILED \r\nThe disk's full \r\n");
  };
  EXPECT_EQ(run_migration_watcher(paths(), m_clock), 1);
  EXPECT_EQ(m_clock.pauses(), 7);
  // The blank before the line ending belongs to the message and stays, while the carriage return
  // goes.
  EXPECT_EQ(m_home.boxes(), std::vector<std::string>{migration_box_line("The disk's full ")});
  EXPECT_TRUE(copy_is_gone());
}

TEST_F(MigrationWatcher, ShowsTheFallbackTextForAFailureWithoutMessage) {
  write_status("failed\n");
  EXPECT_EQ(run_migration_watcher(paths(), m_clock), 1);
  EXPECT_EQ(m_home.boxes(), std::vector<std::string>{migration_box_line("migration installer failed")});
}

TEST_F(MigrationWatcher, StartsTheNewLauncherInItsFolderAfterSuccess) {
  place_stand_in("LKLauncher_in_process");
  write_status(" Success \ninstalled\n");
  EXPECT_EQ(run_migration_watcher(paths("LKLauncher_in_process"), m_clock), 0);
  // With the result there from the start, the whole run takes one second on the test's clock.
  EXPECT_EQ(m_clock.slept(), std::chrono::seconds(1));
  // The first line of the record is the working folder, which has to be the install folder and not
  // the one the test runs in.
  EXPECT_EQ(stand_in_record(), install().string() + "\nLKLauncher_in_process\n");
  EXPECT_TRUE(m_home.boxes().empty());
  EXPECT_TRUE(copy_is_gone());
}

TEST_F(MigrationWatcher, StartsNothingWhenTheNewLauncherRunsAlready) {
  // A real program under a launcher's name gives the watcher a running process to find. It sleeps
  // for 60 seconds, far longer than the test needs, and is killed at the end.
  fs::copy_file("/bin/sleep", install() / "LKLauncher_running");
  Result<platform::ChildProcess> running =
      platform::ChildProcess::start({.program = install() / "LKLauncher_running",
                                     .arguments = {"60"},
                                     .output = platform::OutputMode::Null});
  ASSERT_TRUE(running) << running.error().message();
  write_status("success\n");
  EXPECT_EQ(run_migration_watcher(paths("LKLauncher_running"), m_clock), 0);
  // The running launcher must be left alone, and finding it counts as success: the watcher returns
  // 0 and still removes the installer copy.
  EXPECT_TRUE(platform::is_process_alive(running->id()));
  EXPECT_TRUE(copy_is_gone());
  ASSERT_TRUE(running->kill());
}

TEST_F(MigrationWatcher, EndsQuietlyWhenTheInstallerLeftNoLauncher) {
  write_status("success\n");
  // A reported success without a launcher file is not treated as an error, so there is no box and
  // the result is 0.
  EXPECT_EQ(run_migration_watcher(paths(), m_clock), 0);
  EXPECT_TRUE(m_home.boxes().empty());
  EXPECT_TRUE(copy_is_gone());
}

TEST_F(MigrationWatcher, TellsTheUserWhenTheNewLauncherCannotBeStarted) {
  ASSERT_TRUE(platform::write_file_atomically(paths().launcher, "not a program"));
  // The launcher exists but cannot be executed. Unlike a missing one, this is told to the user and
  // gives 1, and the installer copy is removed all the same.
  fs::permissions(paths().launcher, fs::perms::owner_read | fs::perms::owner_write);
  write_status("success\n");
  EXPECT_EQ(run_migration_watcher(paths(), m_clock), 1);
  EXPECT_EQ(m_home.boxes(), std::vector<std::string>{migration_box_line(
                                "The new launcher could not be started: Permission denied (os error 13)")});
  EXPECT_TRUE(copy_is_gone());
}

// The blank in "/opt/a b" survives because the paths travel as separate arguments and not as one
// command line. Arguments that are empty, begin with another word or lack a path give nullopt, not
// half-filled paths.
TEST(WatcherArguments, CarryThePathsThereAndBack) {
  const WatcherPaths paths{"/t/status.txt", "/opt/a b/LKLauncher", "/t/x/setup.exe"};
  const std::vector<std::string> arguments = watcher_arguments(paths);
  const std::optional<WatcherPaths> back = watcher_paths_from_arguments(arguments);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status_file, paths.status_file);
  EXPECT_EQ(back->launcher, paths.launcher);
  EXPECT_EQ(back->installer_copy, paths.installer_copy);
  EXPECT_FALSE(watcher_paths_from_arguments({}));
  EXPECT_FALSE(watcher_paths_from_arguments({"--other", "a", "b", "c"}));
  EXPECT_FALSE(watcher_paths_from_arguments({"--migration-watcher", "a", "b"}));
}

}  // namespace
}  // namespace lk::migration
