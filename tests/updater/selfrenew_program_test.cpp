// selfrenew run as the launcher runs it: a real child process over real
// folders, with the crash-safety hook making it fail or die at chosen files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "crypto/sha256.h"
#include "platform/file_identity.h"
#include "platform/process.h"
#include "records/update_payload.h"
#include "text/base64.h"
#include "updater/work_folder.h"
#include "updater_home.h"

namespace lk::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

const fs::path kSelfrenew = fs::path(LK_BINARY_DIR) / "src/bin/lklauncher/selfrenew";
constexpr const char* kRestartScript = "#!/bin/sh\npwd > \"$LK_TEST_RESTART_MARKER\"\n";

// The id of a process that has ended: the launcher that already quit.
std::uint32_t ended_pid() {
  Result<platform::ChildProcess> child = platform::ChildProcess::start({.program = "/bin/true"});
  EXPECT_TRUE(child);
  // The id is read before the wait, and the wait reaps the process, so selfrenew finds this pid
  // already gone.
  const std::uint32_t pid = child->id();
  EXPECT_TRUE(child->wait());
  return pid;
}

class SelfrenewTest : public ::testing::Test {
 protected:
  UpdaterHome home;
  fs::path package = home.root() / "downloads" / "Launcher.zip";
  fs::path marker = home.root() / "restarted.txt";

  // Also called by the crash test between rounds, so it has to rebuild the install and the package
  // from whatever a run leaves behind.
  void SetUp() override {
    make_install();
    // Covers a replaced program, replaced and new files, a folder with an entry of its own, and a
    // folder, lib/extra, that has no entry but has to be created.
    write_package({package_entry("lklauncher", kRestartScript, true), package_entry("lib/", ""),
                   package_entry("lib/core.so", "new core"),
                   package_entry("lib/extra/plugin.so", "new plugin"),
                   package_entry("assets/old.png", "new old"), package_entry("assets/new.png", "new new"),
                   package_entry("readme.txt", "new readme")});
  }

  // The older launcher's folder, with a file of the user's and legacy files.
  // The folder itself stays, and so does its working folder, which belongs
  // to the folder and not to its path.
  void make_install() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(home.install()))
      fs::remove_all(entry.path());
    for (const char* name : {"lklauncher", "lib/core.so", "assets/old.png"})
      UpdaterHome::put(home.install(), name, std::string("old ") + name);
    fs::permissions(home.install() / "lklauncher", fs::perms::owner_all);
    UpdaterHome::put(home.install(), "settings.ini", "the user's");
    UpdaterHome::put(home.install(), "ffmpeg.dll", "legacy");
    UpdaterHome::put(home.install(), "resources/app.asar", "legacy");
    UpdaterHome::put(home.install(), "chrome.pak", "legacy");
  }

  void write_package(const std::vector<ZipWriterEntry>& entries) {
    fs::create_directories(package.parent_path());
    write_zip(package, entries);
  }

  // The install folder once the package above is applied.
  Tree updated_tree() const {
    // A trailing / marks a folder and a trailing * an executable file, so a lost permission shows
    // up as a different key.
    return {{"assets/", ""},
            {"assets/new.png", "new new"},
            {"assets/old.png", "new old"},
            {"lib/", ""},
            {"lib/core.so", "new core"},
            {"lib/extra/", ""},
            {"lib/extra/plugin.so", "new plugin"},
            {"lklauncher*", kRestartScript},
            {"readme.txt", "new readme"},
            {"settings.ini", "the user's"}};
  }
  // Counts the files SetUp packs, without the lib/ folder entry. Fault positions are derived from
  // it, so it has to change together with that list.
  static constexpr int kPackageFiles = 6;

  // Each call starts and ends another short process to get its pid. The digest stays empty; tests
  // that need one fill it in.
  records::UpdatePayload payload() const {
    return {
        package.string(), home.install().string(), ended_pid(), (home.install() / "lklauncher").string(), {}};
  }

  std::vector<std::string> payload_arguments(const records::UpdatePayload& value) const {
    return {"--elevated", "--payload",
            text::base64_encode(records::update_payload_to_json(value), text::Base64Alphabet::standard,
                                text::Base64Padding::required)};
  }

  int run(const std::vector<std::string>& arguments, const std::string& fault = "",
          const fs::path& program = kSelfrenew) const {
    // The temp folder as Windows gives it, with a separator at the end.
    std::vector<platform::EnvironmentOverride> environment = {{"LK_TEST_RESTART_MARKER", marker.string()},
                                                              {"TMPDIR", home.temp().string() + "/"}};
    if (!fault.empty()) environment.push_back({"LK_UPDATE_FAULT_FOR_TESTING", fault});
    Result<platform::ProcessOutcome> ran =
        platform::run_process({.program = program, .arguments = arguments, .environment = environment},
                              {.timeout = std::chrono::seconds(60)});
    EXPECT_TRUE(ran);
    if (!ran || !ran->exit_code) return -1;
    return *ran->exit_code;
  }

  std::string status() const { return platform::read_file(home.status_file()).value_or("<none>"); }

  fs::path work_folder() const {
    Result<platform::FolderIdentity> install = platform::folder_identity(home.install());
    EXPECT_TRUE(install);
    return install ? updater::work_folder_for(*install) : fs::path();
  }

  // What the update left in the temp folder besides the status file, and
  // in its working folder besides the lock file.
  std::vector<std::string> temp_leftovers() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(home.temp()))
      if (entry.path() != home.status_file()) names.push_back(entry.path().filename().string());
    std::error_code missing;
    for (fs::directory_iterator list(work_folder(), missing), end; !missing && list != end; ++list)
      if (list->path().filename() != "lock") names.push_back(list->path().filename().string());
    return names;
  }

  // The restarted launcher's working folder, once it has written it.
  std::string restarted_in() const {
    // The restarted launcher runs on its own and may write its folder after selfrenew has ended,
    // so the marker is polled up to 200 times at 50 ms, about ten seconds.
    for (int attempt = 0; attempt < 200 && !fs::exists(marker); ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return platform::read_file(marker).value_or("<not restarted>");
  }
};

TEST_F(SelfrenewTest, AppliesTheUpdateAndStartsTheLauncherAgain) {
  records::UpdatePayload value = payload();
  value.sha256 = crypto::sha256_file_hex(package).value_or("");
  ASSERT_EQ(run(payload_arguments(value)), 0);
  EXPECT_EQ(status(), "success\nupdate applied");
  EXPECT_EQ(tree_of(home.install()), updated_tree());
  EXPECT_FALSE(fs::exists(package));
  EXPECT_TRUE(temp_leftovers().empty());
  EXPECT_EQ(restarted_in(), home.install().string() + "\n");
}

// The older launcher's "resources" folder is a link to a folder of the
// user's: the clean-up removes the link, and the folder keeps every file.
TEST_F(SelfrenewTest, ALegacyFolderThatIsALinkKeepsWhatItPointsTo) {
  const fs::path outside = home.root() / "outside-res";
  UpdaterHome::put(outside, "app.asar", "the user's");
  UpdaterHome::put(outside, "notes/today.txt", "the user's");
  fs::remove_all(home.install() / "resources");
  fs::create_directory_symlink(outside, home.install() / "resources");
  ASSERT_EQ(run(payload_arguments(payload())), 0);
  EXPECT_EQ(status(), "success\nupdate applied");
  EXPECT_EQ(tree_of(home.install()), updated_tree());
  EXPECT_EQ(tree_of(outside),
            (Tree{{"app.asar", "the user's"}, {"notes/", ""}, {"notes/today.txt", "the user's"}}));
}

TEST_F(SelfrenewTest, WithoutElevatedItHandsOverItsArgumentsUnchanged) {
  // Outside Windows the backslash is an ordinary character of the folder name. It gives a target
  // argument that contains blanks and ends in a backslash, a form that careless quoting would
  // change.
  const fs::path spaced = home.root() / "Program Files" / "LK Launcher\\";
  fs::create_directories(spaced.parent_path());
  fs::rename(home.install(), spaced);
  const records::UpdatePayload value = payload();
  ASSERT_EQ(run({"--zip", package.string(), "--target", spaced.string(), "--pid",
                 "+" + std::to_string(value.pid), "--restart", (spaced / "lklauncher").string()}),
            0);
  // This comes before the tree comparison because the marker is written by the new launcher: once
  // it is there, that program has been copied and started.
  EXPECT_EQ(restarted_in(), spaced.string() + "\n");
  EXPECT_EQ(status(), "success\nupdate applied");
  EXPECT_EQ(tree_of(spaced), updated_tree());
}

TEST_F(SelfrenewTest, RefusalsChangeNothing) {
  const Tree before = tree_of(home.install());
  records::UpdatePayload wrong_digest = payload();
  wrong_digest.sha256 = std::string(64, '0');
  records::UpdatePayload outside = payload();
  outside.restart = (home.install() / ".." / "install" / "lklauncher").string();
  records::UpdatePayload no_target = payload();
  no_target.target = (home.root() / "absent").string();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string status;  // what the status file starts with
  } cases[] = {
      {"digest", payload_arguments(wrong_digest),
       "failed\nupdate package does not match its sha256: " + package.string()},
      {"restart outside", payload_arguments(outside),
       "failed\nrestart executable must be inside target directory"},
      {"target", payload_arguments(no_target), "failed\ntarget path is invalid"},
      {"bad pid",
       {"--elevated", "--zip", package.string(), "--target", "t", "--pid", "-0"},
       "failed\ninvalid --pid"},
      {"bad payload", {"--elevated", "--payload", "e30"}, "failed\ninvalid --payload encoding: "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.arguments), 1) << c.name;
    EXPECT_TRUE(status().starts_with(c.status)) << c.name << ": " << status();
    EXPECT_EQ(tree_of(home.install()), before) << c.name;
    EXPECT_TRUE(fs::exists(package)) << c.name;
    EXPECT_TRUE(temp_leftovers().empty()) << c.name;
  }
}

TEST_F(SelfrenewTest, APackageWithoutTheRestartProgramChangesNothing) {
  // The packed lib/core.so differs from the installed one, so an unchanged tree shows that nothing
  // of this package stayed behind.
  write_package({package_entry("lib/core.so", "new core"), package_entry("app", "x")});
  const Tree before = tree_of(home.install());
  EXPECT_EQ(run(payload_arguments(payload())), 1);
  EXPECT_EQ(status(), "failed\nrestart program missing from the update");
  EXPECT_EQ(tree_of(home.install()), before);
  EXPECT_TRUE(temp_leftovers().empty());
}

TEST_F(SelfrenewTest, ARestartProgramThatCannotStartLeavesTheUpdateApplied) {
  // The entry lacks the executable flag. The copy is finished by the time the start fails, so the
  // run reports failure but neither rolls back nor keeps the package.
  write_package({package_entry("lklauncher", "not executable")});
  EXPECT_EQ(run(payload_arguments(payload())), 1);
  EXPECT_TRUE(status().starts_with("failed\n")) << status();
  EXPECT_EQ(platform::read_file(home.install() / "lklauncher").value_or(""), "not executable");
  EXPECT_FALSE(fs::exists(package));
}

// A copy that fails at its first, a middle or its last file is rolled back:
// the install folder is exactly as before, with no file added.
TEST_F(SelfrenewTest, AFailedCopyIsRolledBackCompletely) {
  const Tree before = tree_of(home.install());
  // With six files these are 1, 3 and 6. No SetUp is needed between rounds, as a complete rollback
  // leaves the install and the package as they were.
  for (int file : {1, kPackageFiles / 2, kPackageFiles}) {
    const std::string fault = "error@" + std::to_string(file);
    EXPECT_EQ(run(payload_arguments(payload()), fault), 1) << fault;
    EXPECT_TRUE(status().starts_with("failed\nInput/output error")) << status();
    EXPECT_EQ(tree_of(home.install()), before) << fault;
    EXPECT_TRUE(temp_leftovers().empty()) << fault;
    EXPECT_TRUE(fs::exists(package)) << fault;
    EXPECT_FALSE(fs::exists(marker)) << fault;
  }
}

// A run killed between two files or inside one file's replacement, started
// again with the same arguments, first undoes the interrupted copy and then
// applies the whole update.
TEST_F(SelfrenewTest, ARunAfterACrashEndsFullyUpdated) {
  const std::vector<std::string> arguments = payload_arguments(payload());
  for (const char* kind : {"kill", "kill-inside"}) {
    for (int file : {1, kPackageFiles / 2, kPackageFiles}) {
      SCOPED_TRACE(std::string(kind) + "@" + std::to_string(file));
      const Tree before = tree_of(home.install());
      // 137 rather than 1 shows that the run was cut off and did not end by reporting a failure.
      EXPECT_EQ(run(arguments, std::string(kind) + "@" + std::to_string(file)), 137);
      EXPECT_FALSE(fs::exists(marker));
      EXPECT_FALSE(temp_leftovers().empty()) << "the journal and the backup stay for the next run";
      // A run stopped at the first file may not have changed anything yet, so a difference is
      // demanded from later files on.
      if (file > 1) {
        EXPECT_NE(tree_of(home.install()), before) << "the crash left a half-updated folder";
      }
      EXPECT_EQ(run(arguments), 0);
      EXPECT_EQ(status(), "success\nupdate applied");
      EXPECT_EQ(tree_of(home.install()), updated_tree());
      EXPECT_TRUE(temp_leftovers().empty());
      EXPECT_EQ(restarted_in(), home.install().string() + "\n");
      // The next round starts from the old install and package again.
      fs::remove(marker);
      // SetUp does not touch the marker, hence its removal above: a stale one would make the next
      // restarted_in return at once. The package has to be written again because a successful run
      // deletes it.
      SetUp();
    }
  }
}

// A run killed while it went through one spelling of the folder (a link to
// its parent) is finished by the next run through another: both meet one
// working folder and one journal. A later failed run through the first
// spelling then has nothing to undo and leaves the update in place.
TEST_F(SelfrenewTest, EverySpellingOfTheFolderFindsTheSameJournal) {
  fs::create_directory_symlink(home.root(),
                               home.root().parent_path() / (home.root().filename().string() + "-alias"));
  const fs::path alias = home.root().parent_path() / (home.root().filename().string() + "-alias") / "install";
  records::UpdatePayload through_alias = payload();
  through_alias.target = alias.string();
  through_alias.restart = (alias / "lklauncher").string();
  EXPECT_EQ(run(payload_arguments(payload()), "kill-inside@" + std::to_string(kPackageFiles / 2)), 137);
  EXPECT_EQ(run(payload_arguments(through_alias)), 0) << status();
  EXPECT_EQ(status(), "success\nupdate applied");
  EXPECT_EQ(tree_of(home.install()), updated_tree());
  EXPECT_TRUE(temp_leftovers().empty());
  // The launcher starts in the folder, however the shell spells it.
  const std::string restarted = restarted_in();
  EXPECT_TRUE(fs::equivalent(restarted.substr(0, restarted.find('\n')), home.install())) << restarted;
  write_package({package_entry("lklauncher", "another launcher", true)});
  records::UpdatePayload wrong_digest = payload();
  wrong_digest.sha256 = std::string(64, '0');
  EXPECT_EQ(run(payload_arguments(wrong_digest)), 1);
  EXPECT_TRUE(status().starts_with("failed\nupdate package does not match its sha256")) << status();
  EXPECT_EQ(tree_of(home.install()), updated_tree());
  fs::remove(home.root().parent_path() / (home.root().filename().string() + "-alias"));
}

// A run killed inside the roll-back of an interrupted run leaves nothing
// that the next run keeps: that run ends with exactly the old tree (its
// package refused) or exactly the new one.
TEST_F(SelfrenewTest, AKillDuringTheRollBackLeavesNothingTheNextRunKeeps) {
  records::UpdatePayload wrong_digest = payload();
  wrong_digest.sha256 = std::string(64, '0');
  struct Case {
    const char* name;
    records::UpdatePayload last_run;
    int exit_code;
  } cases[] = {{"refused afterwards", wrong_digest, 1}, {"applied afterwards", payload(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tree before = tree_of(home.install());
    EXPECT_EQ(run(payload_arguments(payload()), "kill-inside@" + std::to_string(kPackageFiles)), 137);
    EXPECT_EQ(run(payload_arguments(payload()), "kill-undo@2"), 137);
    EXPECT_EQ(run(payload_arguments(c.last_run)), c.exit_code) << status();
    EXPECT_EQ(tree_of(home.install()), c.exit_code == 0 ? updated_tree() : before);
    EXPECT_TRUE(temp_leftovers().empty());
    fs::remove(marker);
    SetUp();
  }
}

// A journal that would put planted files into the install folder: the run
// reads it only from its own working folder. Planted in the shared temp
// folder under the working folder's name, or in a working folder of
// another account, it is never read; in the run's own working folder (the
// last row, which shows the journal is one a run would follow) it is.
TEST_F(SelfrenewTest, APlantedJournalInTheTempFolderChangesNothing) {
  constexpr unsigned kOtherAccount = 54321;
  enum class Place { temp_folder, foreign_work_folder, own_work_folder };
  struct Case {
    const char* name;
    Place place;
  } cases[] = {
      {"temp folder", Place::temp_folder},
      {"another account's", Place::foreign_work_folder},
      {"its own", Place::own_work_folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<platform::FolderIdentity> install = platform::folder_identity(home.install());
    ASSERT_TRUE(install);
    const fs::path folder =
        c.place == Place::temp_folder ? home.temp() / work_folder().filename() : work_folder();
    UpdaterHome::put(folder / "backup", "lklauncher", "planted launcher");
    ASSERT_TRUE(platform::write_file_atomically(
        folder / "journal", "{\"identity\":\"" + install->key + "\",\"target\":\"" +
                                install->final_path.string() +
                                "\"}\n{\"backup\":true,\"file\":\"lklauncher\",\"temp\":\".y\"}\n"
                                "{\"renaming\":true}\n"));
    fs::permissions(folder, fs::perms::owner_all);
    if (c.place == Place::foreign_work_folder) {
      for (const fs::path& path : {folder, folder / "journal", folder / "backup"})
        ASSERT_EQ(::chown(path.c_str(), kOtherAccount, kOtherAccount), 0);
    }
    if (c.place == Place::foreign_work_folder) {
      EXPECT_EQ(run(payload_arguments(payload())), 1);
      EXPECT_EQ(status(), "failed\nfailed to prepare the update folder " + folder.string() +
                              ": folder is not private: " + folder.string());
      EXPECT_EQ(platform::read_file(home.install() / "lklauncher").value_or(""), "old lklauncher");
    } else {
      EXPECT_EQ(run(payload_arguments(payload())), 0) << status();
      EXPECT_EQ(status(), "success\nupdate applied");
      EXPECT_EQ(tree_of(home.install()), updated_tree());
    }
    // Read in its own place, the journal's roll-back consumed the planted
    // backup before the update; elsewhere the plant is untouched.
    EXPECT_EQ(fs::exists(folder / "backup" / "lklauncher"), c.place != Place::own_work_folder);
    fs::remove_all(folder);
    fs::remove(marker);
    SetUp();
  }
}

// The working folder must be the updater's own: a folder others may write
// to, or a link to one, fails the run before anything is read from it.
TEST_F(SelfrenewTest, AWorkFolderOthersCanChangeIsRefused) {
  const Tree before = tree_of(home.install());
  const fs::path elsewhere = home.root() / "elsewhere";
  fs::create_directories(elsewhere);
  for (const char* kind : {"shared", "link"}) {
    fs::remove_all(work_folder());
    if (std::string(kind) == "shared") {
      fs::create_directories(work_folder());
      fs::permissions(work_folder(), fs::perms::all);
    } else {
      fs::create_directory_symlink(elsewhere, work_folder());
    }
    EXPECT_EQ(run(payload_arguments(payload())), 1) << kind;
    EXPECT_EQ(status(), "failed\nfailed to prepare the update folder " + work_folder().string() +
                            ": folder is not private: " + work_folder().string())
        << kind;
    EXPECT_EQ(tree_of(home.install()), before) << kind;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << kind;
  }
  fs::remove(work_folder());
}

TEST_F(SelfrenewTest, ADamagedJournalInItsOwnPlaceStopsTheRunAndChangesNothing) {
  ASSERT_EQ(run(payload_arguments(payload())), 0);
  EXPECT_EQ(restarted_in(), home.install().string() + "\n");
  SetUp();
  const Tree before = tree_of(home.install());
  ASSERT_TRUE(platform::write_file_atomically(work_folder() / "journal", "garbage\n"));
  EXPECT_EQ(run(payload_arguments(payload())), 1);
  EXPECT_EQ(status(), "failed\nupdate journal is damaged: " + (work_folder() / "journal").string());
  EXPECT_EQ(tree_of(home.install()), before);
  EXPECT_TRUE(fs::exists(package));
}

// Two runs started together on one folder: one applies the update, the
// other waits for it and then finds its package gone; the folder is whole.
TEST_F(SelfrenewTest, TwoRunsAtOnceEndWithOneWholeTree) {
  std::vector<ZipWriterEntry> entries = {package_entry("lklauncher", kRestartScript, true)};
  Tree expected = {{"lklauncher*", kRestartScript}, {"settings.ini", "the user's"}, {"lib/", ""}};
  for (int file = 0; file < 300; ++file) {
    const std::string name = "lib/file" + std::to_string(file) + ".so";
    entries.push_back(package_entry(name, std::string(4096, static_cast<char>('a' + file % 26))));
    expected[name] = std::string(4096, static_cast<char>('a' + file % 26));
  }
  for (int file = 0; file < 300; ++file)
    UpdaterHome::put(home.install(), "lib/file" + std::to_string(file) + ".so", "old");
  fs::remove(home.install() / "lib/core.so");
  fs::remove_all(home.install() / "assets");
  write_package(entries);
  const std::vector<std::string> arguments = payload_arguments(payload());
  std::vector<platform::EnvironmentOverride> environment = {{"LK_TEST_RESTART_MARKER", marker.string()}};
  std::vector<platform::ChildProcess> runs;
  for (int copy = 0; copy < 2; ++copy) {
    Result<platform::ChildProcess> started = platform::ChildProcess::start(
        {.program = kSelfrenew, .arguments = arguments, .environment = environment});
    ASSERT_TRUE(started);
    runs.push_back(std::move(*started));
  }
  std::vector<int> codes;
  for (platform::ChildProcess& child : runs) {
    Result<platform::ProcessOutcome> outcome = child.wait();
    ASSERT_TRUE(outcome && outcome->exit_code);
    codes.push_back(*outcome->exit_code);
  }
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{0, 1}));
  EXPECT_EQ(tree_of(home.install()), expected);
  EXPECT_TRUE(temp_leftovers().empty());
}

// A file or a folder that cannot be changed: the copy fails at it, the
// roll-back leaves exactly the old tree with the launcher, and once the
// blocker is gone the update applies.
TEST_F(SelfrenewTest, AFileOrFolderThatCannotBeReplacedLeavesTheOldTreeUntilItIsGone) {
  for (const char* blocker : {"lib/core.so", "assets"}) {
    SCOPED_TRACE(blocker);
    make_install();
    const Tree before = tree_of(home.install());
    Immutable immutable(home.install() / blocker);
    if (!immutable.set()) GTEST_SKIP() << "chattr +i does not work here";
    EXPECT_EQ(run(payload_arguments(payload())), 1);
    EXPECT_TRUE(status().starts_with("failed\n")) << status();
    EXPECT_EQ(tree_of(home.install()), before);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(temp_leftovers().empty());
    immutable.release();
    EXPECT_EQ(run(payload_arguments(payload())), 0);
    EXPECT_EQ(tree_of(home.install()), updated_tree());
    EXPECT_EQ(restarted_in(), home.install().string() + "\n");
    fs::remove(marker);
    SetUp();
  }
}

// A name of 255 bytes, the longest a folder entry can have, is updated like
// any other: the sibling written first has a short name of its own.
TEST_F(SelfrenewTest, TheLongestNamesApply) {
  const std::string name(255, 'n');
  std::ofstream(home.install() / name, std::ios::binary) << "old long";
  write_package({package_entry("lklauncher", kRestartScript, true), package_entry(name, "new long")});
  ASSERT_EQ(run(payload_arguments(payload())), 0) << status();
  EXPECT_EQ(platform::read_file(home.install() / name).value_or(""), "new long");
}

// Run from the private copy the launcher makes, the updater leaves nothing
// of it behind; run from anywhere else, it keeps its file.
TEST_F(SelfrenewTest, ThePrivateCopyGoesWhenItsRunEnds) {
  const fs::path folder = home.temp() / "lkselfrenew-k3x9q1";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  fs::copy_file(kSelfrenew, folder / "selfrenew");
  ASSERT_EQ(run(payload_arguments(payload()), "", folder / "selfrenew"), 0) << status();
  EXPECT_EQ(restarted_in(), home.install().string() + "\n");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(kSelfrenew));
}

}  // namespace
}  // namespace lk::test
