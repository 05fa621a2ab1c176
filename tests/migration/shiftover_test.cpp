// The migration program run as a real child from a test install folder: the
// build that trusts the fake installer, and the ordinary build, which names
// no digest. The fake installer and the new launcher's stand-in are the
// test program fake_installer.cpp. taskkill is kept from running, so that
// no test ever signals a process it did not start.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "migration_test_home.h"
#include "platform/files.h"
#include "platform/process.h"

namespace lk::migration {
namespace {

namespace fs = std::filesystem;
using testing::migration_box_line;

constexpr auto kProgramTimeout = std::chrono::seconds(60);

struct ProgramRun {
  int exit_code = -1;
  std::string standard_output;
  std::string standard_error;
  std::uint32_t pid = 0;
};

// Only the first test runs a program named "LKLauncher_review": its watcher
// asks whether a process of that name runs anywhere on the machine.
class Shiftover : public ::testing::Test {
 protected:
  Shiftover() {
    fs::create_directories(install() / ".migration");
    fs::create_directories(m_home.temp() / "_MEI4711" / "lib");
  }

  fs::path install() const { return m_home.home() / "Old Launcher's"; }
  fs::path temp() const { return m_home.temp(); }

  // Places the program in the install folder under `name`.
  void place_program(const char* program, const std::string& name) const {
    fs::copy_file(program, install() / name);
  }
  void place_installer(const char* source = LK_FAKE_INSTALLER) const {
    fs::copy_file(source, install() / ".migration" / "Setup.exe");
  }

  ProgramRun run(const std::string& name, std::vector<platform::EnvironmentOverride> environment = {}) const {
    environment.push_back({"LK_UNSTARTABLE_TOOLS_FOR_TESTING", "taskkill"});
    Result<platform::ChildProcess> child = platform::ChildProcess::start(
        {.program = install() / name, .environment = environment, .working_folder = m_home.home()});
    EXPECT_TRUE(child) << child.error().message();
    if (!child) return {};
    ProgramRun run;
    run.pid = child->id();
    Result<platform::ProcessOutcome> outcome = child->wait({.timeout = kProgramTimeout});
    EXPECT_TRUE(outcome);
    if (!outcome) return run;
    run.exit_code = outcome->exit_code.value_or(-1);
    run.standard_output = outcome->standard_output;
    run.standard_error = outcome->standard_error;
    return run;
  }

  // Waits (for the detached installer and watcher) until `done` holds.
  static bool eventually(const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 600; ++attempt) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }

  // The entries of a folder whose names pass `keep`; entries that go away
  // meanwhile (the watcher deletes its files) are passed over.
  static std::vector<fs::path> entries_of(const fs::path& folder,
                                          const std::function<bool(const std::string&)>& keep) {
    std::vector<fs::path> entries;
    std::error_code failure;
    for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end;
         entry.increment(failure)) {
      if (keep(entry->path().filename().string())) entries.push_back(entry->path());
    }
    return entries;
  }

  std::vector<fs::path> private_folders() const {
    return entries_of(temp(),
                      [](const std::string& name) { return name.starts_with("lklauncher-migrate-"); });
  }

  // The installer copies in their private folders of the temp folder.
  std::vector<fs::path> installer_copies() const {
    std::vector<fs::path> copies;
    for (const fs::path& folder : private_folders()) {
      for (const fs::path& copy :
           entries_of(folder, [](const std::string& name) { return name.ends_with("-setup.exe"); }))
        copies.push_back(copy);
    }
    return copies;
  }

  // The private folder of this run's installer copy: the installer's temp
  // folder, with the status, the marker and what the installer writes.
  std::optional<fs::path> run_folder() const {
    for (const fs::path& folder : private_folders()) {
      if (fs::exists(folder / "installer-run.txt") ||
          !entries_of(folder, [](const std::string& name) { return name.ends_with("-setup.exe"); }).empty())
        return folder;
    }
    return std::nullopt;
  }

  std::string run_file(const std::string& name) const {
    const std::optional<fs::path> folder = run_folder();
    return folder ? platform::read_file(*folder / name).value_or("<missing>") : "<no run folder>";
  }

  void expect_refused(const ProgramRun& run, const std::string& text) const {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_error, "migration bootstrap failed: " + text + "\n");
    EXPECT_EQ(m_home.temp_file("lklauncher-legacy-migrate-status.txt"), "failed\n" + text + "\n");
    EXPECT_EQ(m_home.boxes(), std::vector<std::string>{migration_box_line(text)});
    EXPECT_TRUE(installer_copies().empty());
    EXPECT_FALSE(fs::exists(temp() / "installer-run.txt"));
  }

  testing::MigrationTestHome m_home;
};

TEST_F(Shiftover, StartsTheCheckedInstallerAndItsWatcherStartsTheNewLauncher) {
  place_program(LK_SHIFTOVER_TRUSTING_FAKE_INSTALLER, "LKLauncher_review");
  place_installer();
  ASSERT_TRUE(
      platform::write_file_atomically(temp() / "lklauncher-legacy-migrate-status.txt", "success\nold\n"));

  const ProgramRun run = this->run("LKLauncher_review");
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "");
  EXPECT_FALSE(fs::exists(temp() / "_MEI4711"));

  const fs::path record = temp() / "stand-in-started.txt";
  ASSERT_TRUE(eventually([&] { return fs::exists(record); }));
  EXPECT_EQ(m_home.temp_file("stand-in-started.txt"), install().string() + "\nLKLauncher_review\n");
  // The installer found its arguments, "launching" and the marker in its
  // temp folder, the run's private folder.
  EXPECT_EQ(run_file("installer-run.txt"),
            "/P\n/UPDATE\n/R\n--legacy-migrate=1\n--legacy-mode=review\n--\n"
            "launching\nstarting embedded installer\n--\nreview\n" +
                install().string() + "\n");
  // The shared temp folder's status file is never read or written.
  EXPECT_EQ(m_home.temp_file("lklauncher-legacy-migrate-status.txt"), "success\nold\n");
  EXPECT_EQ(m_home.temp_file("lklauncher-legacy-migrate.txt"), "<missing>");
  // The watcher deletes the installer copy with the status and the marker,
  // and its own copy with its folder; what the installer wrote stays, and
  // the original.
  EXPECT_TRUE(eventually([&] {
    const std::vector<fs::path> left = private_folders();
    return left.size() == 1 && entries_of(left[0], [](const std::string&) { return true; }) ==
                                   std::vector<fs::path>{left[0] / "installer-run.txt"};
  }));
  EXPECT_TRUE(fs::exists(install() / ".migration" / "Setup.exe"));
  EXPECT_TRUE(m_home.boxes().empty());
}

TEST_F(Shiftover, StartsTheCopyNamedByItsProcessId) {
  place_program(LK_SHIFTOVER_TRUSTING_FAKE_INSTALLER, "LKLauncher_dev");
  place_installer();
  const ProgramRun run = this->run("LKLauncher_dev", {{"LK_FAKE_INSTALLER_OUTCOME", "none"}});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::vector<fs::path> copies = installer_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].filename(), "lklauncher-migrate-" + std::to_string(run.pid) + "-setup.exe");
  EXPECT_EQ(platform::read_file(copies[0]).value_or("<missing>"),
            platform::read_file(LK_FAKE_INSTALLER).value_or(""));
  // The installer reports nothing; a result written now ends the watcher.
  EXPECT_TRUE(eventually([&] { return run_file("installer-run.txt") != "<missing>"; }));
  ASSERT_TRUE(platform::write_file_atomically(
      copies[0].parent_path() / "lklauncher-legacy-migrate-status.txt", "failed\nstop\n"));
  EXPECT_TRUE(eventually([&] { return installer_copies().empty(); }));
  EXPECT_EQ(m_home.boxes(), std::vector<std::string>{migration_box_line("stop")});
}

TEST_F(Shiftover, TheWatcherShowsTheInstallersMessage) {
  place_program(LK_SHIFTOVER_TRUSTING_FAKE_INSTALLER, "LKLauncher_dev");
  place_installer();
  const ProgramRun run = this->run(
      "LKLauncher_dev",
      {{"LK_FAKE_INSTALLER_OUTCOME", "failed"}, {"LK_FAKE_INSTALLER_MESSAGE", "Couldn't write 'C:\\x'"}});
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  ASSERT_TRUE(eventually([&] { return !m_home.boxes().empty(); }));
  EXPECT_EQ(m_home.boxes(), std::vector<std::string>{migration_box_line(R"(Couldn't write 'C:\\x')")});
  EXPECT_TRUE(eventually([&] { return installer_copies().empty(); }));
  EXPECT_FALSE(fs::exists(temp() / "stand-in-started.txt"));
}

TEST_F(Shiftover, RefusesToRunUnderItsOwnName) {
  place_program(LK_SHIFTOVER_TRUSTING_FAKE_INSTALLER, "ShiftOver");
  place_installer();
  const ProgramRun run = this->run("ShiftOver");
  expect_refused(run, "shiftover must be packaged as the legacy EXE name");
  // The clean-up runs before the name is looked at.
  EXPECT_FALSE(fs::exists(temp() / "_MEI4711"));
}

TEST_F(Shiftover, TheOrdinaryBuildNamesNoDigestAndStartsNothing) {
  place_program(LK_SHIFTOVER, "LKLauncher_dev");
  place_installer();
  expect_refused(this->run("LKLauncher_dev"),
                 "migration bootstrap was built without MIGRATION_INSTALLER_SHA256");
}

TEST_F(Shiftover, RefusesAnInstallerWithAnotherDigest) {
  place_program(LK_SHIFTOVER_TRUSTING_FAKE_INSTALLER, "LKLauncher");
  ASSERT_TRUE(platform::write_file_atomically(install() / ".migration" / "Setup.exe", "#!/bin/sh\nexit 0\n"));
  expect_refused(this->run("LKLauncher"), "embedded installer SHA-256 mismatch");
}

// Whatever another account leaves under the status file's name in the
// shared temp folder, the run writes its own status where only it can.
TEST_F(Shiftover, AStatusFileNameTakenInTheTempFolderChangesNothing) {
  place_program(LK_SHIFTOVER_TRUSTING_FAKE_INSTALLER, "LKLauncher_dev");
  place_installer();
  fs::create_directories(temp() / "lklauncher-legacy-migrate-status.txt" / "in the way");
  const ProgramRun run = this->run("LKLauncher_dev");
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  ASSERT_TRUE(eventually([&] { return run_file("installer-run.txt") != "<missing>"; }));
  EXPECT_NE(run_file("installer-run.txt").find("--\nlaunching\nstarting embedded installer\n--\n"),
            std::string::npos);
  // The watcher ends with the installer's success.
  EXPECT_TRUE(eventually([&] { return installer_copies().empty(); }));
  EXPECT_TRUE(m_home.boxes().empty());
}

}  // namespace
}  // namespace lk::migration
