#include "updater/update_files.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "crypto/sha256.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "support/links.h"
#include "support/manual_clock.h"
#include "updater/update_journal.h"
#include "updater/work_folder.h"
#include "updater_home.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;
using test::package_entry;
using test::tree_of;
using test::UpdaterHome;
using Tree = std::map<std::string, std::string>;

std::string extraction_outcome(const UpdaterHome& home, const std::vector<test::ZipWriterEntry>& entries) {
  const fs::path package = home.root() / "package.zip";
  test::write_zip(package, entries);
  const fs::path stage = home.temp() / "stage";
  fs::remove_all(stage);
  fs::create_directories(stage);
  fs::remove(home.temp() / "package");
  Result<CheckedPackage> checked = open_checked_package(package, std::nullopt, home.temp() / "package");
  if (!checked) return "error " + checked.error().message();
  Result<void> extracted = checked->unpacked(extract_to_stage(checked->zip, stage));
  if (!extracted)
    return "error " + extracted.error().message() + (tree_of(stage).empty() ? "" : " (stage written)");
  std::string listing;
  for (const auto& [path, content] : tree_of(stage))
    listing += path + "=" + content + ";";
  return listing;
}

TEST(ExtractToStageTest, NamesAreCheckedBeforeAnythingIsWritten) {
  UpdaterHome home;
  struct Case {
    const char* name;
    std::vector<test::ZipWriterEntry> entries;
    std::string expected;
  } cases[] = {
      {"files and folders",
       {package_entry("bin/", ""), package_entry("bin/app", "A", true), package_entry("./a.txt", "B")},
       "a.txt=B;bin/=;" + test::executable_entry("bin/app") + "=A;"},
      {"climbing out",
       {package_entry("ok.txt", "x"), package_entry("../evil.txt", "x")},
       "error zip entry rejected: ../evil.txt"},
      {"down and up",
       {package_entry("ok.txt", "x"), package_entry("a/../b.txt", "x")},
       "error zip path traversal detected: a/../b.txt"},
      {"leading slash", {package_entry("/etc/x", "x")}, "error zip entry rejected: /etc/x"},
      {"drive letter", {package_entry("C:\\x.dll", "x")}, "error zip entry rejected: C:\\x.dll"},
      {"control characters shown", {package_entry("/a\nb", "x")}, "error zip entry rejected: /a\\x0ab"},
      {"device name", {package_entry("aux.txt", "x")}, "error unsafe entry name: names a device (aux.txt)"},
      {"link entry",
       {{.name = "link", .content = "/etc/passwd", .unix_mode = 0120777}},
       "error zip entry rejected: link"},
      {"no entries", {}, ""},
      {"later entry wins", {package_entry("a", "1"), package_entry("a", "2")}, "a=2;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(extraction_outcome(home, c.entries), c.expected) << c.name;
}

TEST(ExtractToStageTest, DamagedAndEncryptedEntriesFail) {
  UpdaterHome home;
  EXPECT_TRUE(extraction_outcome(home, {{.name = "a", .content = "abc", .crc32 = 1}}).starts_with("error "));
  EXPECT_TRUE(extraction_outcome(home, {{.name = "a", .content = "abcdef", .declared_size = 3}})
                  .starts_with("error "));
  EXPECT_TRUE(extraction_outcome(home, {{.name = "a", .content = "abc", .encrypted_flag = true}})
                  .starts_with("error "));
  const fs::path not_zip = home.root() / "not.zip";
  ASSERT_TRUE(platform::write_file_atomically(not_zip, "plain text"));
  fs::remove(home.temp() / "package");
  Result<CheckedPackage> refused = open_checked_package(not_zip, std::nullopt, home.temp() / "package");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "update package is not a valid zip: " + not_zip.string());
}

// The digest is computed over the bytes copied into the private folder, and
// that copy is unpacked: neither a package renamed over the path nor bytes
// written into the package after the check are ever read.
TEST(OpenCheckedPackageTest, WhatIsUnpackedIsWhatWasChecked) {
  UpdaterHome home;
  const fs::path package = home.root() / "Launcher.zip";
  const fs::path copy = home.temp() / "package";
  const fs::path stage = home.temp() / "stage";
  // The same length and the same CRC-32 are no help: the bytes differ.
  const std::vector<test::ZipWriterEntry> checked = {package_entry("app", "checked")};
  const std::vector<test::ZipWriterEntry> other = {package_entry("app", "swapped")};
  struct Case {
    const char* name;
    bool in_place;  // written into the package's own file, else renamed over it
  } cases[] = {{"renamed over", false}, {"written in place", true}};
  for (const Case& c : cases) {
    fs::remove_all(stage);
    fs::remove(copy);
    fs::create_directories(stage);
    test::write_zip(package, checked);
    const std::string digest = crypto::sha256_file_hex(package).value_or("");
    Result<CheckedPackage> opened = open_checked_package(package, digest, copy);
    ASSERT_TRUE(opened) << c.name;
    const fs::path replacement = home.root() / "other.zip";
    test::write_zip(replacement, other);
    if (c.in_place) {
      const std::string bytes = platform::read_file(replacement).value_or("");
      std::ofstream(package, std::ios::binary | std::ios::in | std::ios::out)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      ASSERT_EQ(platform::read_file(package).value_or(""), bytes) << c.name;
    } else {
      fs::rename(replacement, package);
    }
    ASSERT_TRUE(opened->unpacked(extract_to_stage(opened->zip, stage))) << c.name;
    EXPECT_EQ(tree_of(stage), (Tree{{"app", "checked"}})) << c.name;
  }
  fs::remove(copy);
  fs::remove_all(stage);
  fs::create_directories(stage);
  Result<CheckedPackage> changed = open_checked_package(package, crypto::sha256_hex("checked"), copy);
  ASSERT_TRUE(changed);
  Result<void> refused = changed->unpacked(extract_to_stage(changed->zip, stage));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "update package does not match its sha256: " + package.string());
}

// The stage and install trees of one copy, and its journal.
struct CopyFixture {
  UpdaterHome home;
  fs::path stage = home.root() / "stage";
  fs::path backup = home.temp() / "backup";
  fs::path journal_path = home.temp() / "journal";
  platform::SystemClock clock;

  // Gives a copy each kind of file to deal with: lklauncher and assets/old.png exist on both sides
  // and get replaced, shared.dll and assets/new/logo.png are new, and settings.ini is only in the
  // install and has to survive.
  CopyFixture() {
    UpdaterHome::put(stage, "lklauncher", "new launcher");
    UpdaterHome::put(stage, "shared.dll", "new dll");
    UpdaterHome::put(stage, "assets/new/logo.png", "new logo");
    UpdaterHome::put(stage, "assets/old.png", "new old");
    UpdaterHome::put(home.install(), "lklauncher", "old launcher");
    UpdaterHome::put(home.install(), "assets/old.png", "old old");
    UpdaterHome::put(home.install(), "settings.ini", "kept");
    // put() makes the folders of the files it writes, but nothing is put here, so this folder has
    // to be made by itself.
    fs::create_directories(backup);
  }

  // One journaled copy of the stage over the install folder; the journal is
  // closed afterwards, as when the run ends.
  Result<void> copy_with_journal() const {
    Result<UpdateJournal> journal = UpdateJournal::begin(journal_path, "install", home.install(), backup);
    if (!journal) return journal.error();
    return copy_tree(stage, home.install(), &*journal);
  }
};

TEST(CopyTreeTest, CopiesOverTheInstallAndBacksUpWhatItReplaces) {
  CopyFixture fixture;
  Result<UpdateJournal> journal =
      UpdateJournal::begin(fixture.journal_path, "install", fixture.home.install(), fixture.backup);
  ASSERT_TRUE(journal);
  ASSERT_TRUE(copy_tree(fixture.stage, fixture.home.install(), &*journal));
  EXPECT_EQ(tree_of(fixture.home.install()), (Tree{{"assets/", ""},
                                                   {"assets/new/", ""},
                                                   {"assets/new/logo.png", "new logo"},
                                                   {"assets/old.png", "new old"},
                                                   {"lklauncher", "new launcher"},
                                                   {"settings.ini", "kept"},
                                                   {"shared.dll", "new dll"}}));
  EXPECT_EQ(tree_of(fixture.backup),
            (Tree{{"assets/", ""}, {"assets/old.png", "old old"}, {"lklauncher", "old launcher"}}));
}

TEST(CopyTreeTest, RestoreBackupLeavesTheInstallExactlyAsItWas) {
  CopyFixture fixture;
  const Tree before = tree_of(fixture.home.install());
  ASSERT_TRUE(fixture.copy_with_journal());
  ASSERT_TRUE(restore_backup(fixture.journal_path, fixture.backup, fixture.clock));
  EXPECT_EQ(tree_of(fixture.home.install()), before);
  // Undoing is safe to repeat, as after a crash inside it.
  ASSERT_TRUE(restore_backup(fixture.journal_path, fixture.backup, fixture.clock));
  EXPECT_EQ(tree_of(fixture.home.install()), before);
}

// What the copy replaced comes back as the very entry it was: a link as a
// link (a dangling one too), a file with its own mode and time.
TEST(CopyTreeTest, TheRollBackPutsBackEachEntryAsItWas) {
  CopyFixture fixture;
  const fs::path install = fixture.home.install();
  for (const char* name : {"linked.dll", "dangling.dll", "secret.ini", "stamped.dat"})
    UpdaterHome::put(fixture.stage, name, std::string("new ") + name);
  UpdaterHome::put(install, "secret.ini", "old secret");
  UpdaterHome::put(install, "stamped.dat", "old stamp");
  const auto stamp = fs::last_write_time(install / "stamped.dat") - std::chrono::hours(24 * 400);
  fs::last_write_time(install / "stamped.dat", stamp);
#ifndef _WIN32
  fs::permissions(install / "secret.ini", fs::perms::owner_read | fs::perms::owner_write);
  lk::test::make_symbolic_link("settings.ini", install / "linked.dll");
  lk::test::make_symbolic_link("nowhere.dll", install / "dangling.dll");
#endif
  const Tree before = tree_of(install);
  ASSERT_TRUE(fixture.copy_with_journal());
  ASSERT_EQ(platform::read_file(install / "secret.ini").value_or(""), "new secret.ini");
  ASSERT_TRUE(restore_backup(fixture.journal_path, fixture.backup, fixture.clock));
  EXPECT_EQ(tree_of(install), before);
  EXPECT_EQ(fs::last_write_time(install / "stamped.dat"), stamp);
#ifndef _WIN32
  EXPECT_EQ(fs::status(install / "secret.ini").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::read_symlink(install / "linked.dll"), "settings.ini");
  EXPECT_EQ(fs::read_symlink(install / "dangling.dll"), "nowhere.dll");
#endif
}

TEST(CopyTreeTest, AFileWhereTheInstallHasAFolderFailsTheCopy) {
  CopyFixture fixture;
  fs::create_directories(fixture.home.install() / "shared.dll" / "inside");
  const Tree before = tree_of(fixture.home.install());
  Result<void> copied = fixture.copy_with_journal();
  ASSERT_FALSE(copied);
  EXPECT_NE(copied.error().chain().find((fixture.home.install() / "shared.dll").string()), std::string::npos)
      << copied.error().chain();
  ASSERT_TRUE(restore_backup(fixture.journal_path, fixture.backup, fixture.clock));
  EXPECT_EQ(tree_of(fixture.home.install()), before);
}

// A file that cannot be replaced fails the copy; it still holds its old
// content, so the roll-back leaves it and puts back every other file.
TEST(CopyTreeTest, AFileThatCannotBeReplacedLeavesTheOldTreeAfterTheRollBack) {
  CopyFixture fixture;
  const Tree before = tree_of(fixture.home.install());
  {
    test::Blocker blocked(fixture.home.install() / "assets" / "old.png");
    if (!blocked.set()) GTEST_SKIP() << "no file can be blocked here";
    EXPECT_FALSE(fixture.copy_with_journal());
    EXPECT_TRUE(restore_backup(fixture.journal_path, fixture.backup, fixture.clock, "lklauncher"));
  }
  EXPECT_EQ(tree_of(fixture.home.install()), before);
}

// A file held for a moment is tried again until it can be put back.
TEST(RollBackTest, TriesAFileHeldForAMomentAgain) {
  CopyFixture fixture;
  const Tree before = tree_of(fixture.home.install());
  ASSERT_TRUE(fixture.copy_with_journal());
  test::Blocker blocked(fixture.home.install() / "lklauncher");
  if (!blocked.set()) GTEST_SKIP() << "no file can be blocked here";
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    blocked.release();
  });
  Result<void> restored = restore_backup(fixture.journal_path, fixture.backup, fixture.clock, "lklauncher");
  release.join();
  ASSERT_TRUE(restored) << restored.error().chain();
  EXPECT_EQ(tree_of(fixture.home.install()), before);
}

TEST(CopyTreeTest, ALinkWhereAFolderBelongsIsNeverFollowed) {
  CopyFixture fixture;
  const fs::path elsewhere = fixture.home.root() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::remove_all(fixture.home.install() / "assets");
  lk::test::make_symbolic_link("../elsewhere", fixture.home.install() / "assets");
  Result<void> copied = copy_tree(fixture.stage, fixture.home.install(), nullptr);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().message(),
            "update path passes through a link: " + (fixture.home.install() / "assets").string());
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A null journal is allowed and means a copy that cannot be undone: files are still replaced, but
// the backup folder stays empty.
TEST(CopyTreeTest, WithoutAJournalNothingIsCopiedAside) {
  CopyFixture fixture;
  ASSERT_TRUE(copy_tree(fixture.stage, fixture.home.install(), nullptr));
  EXPECT_TRUE(tree_of(fixture.backup).empty());
  EXPECT_EQ(platform::read_file(fixture.home.install() / "lklauncher").value_or(""), "new launcher");
}

// Looks only for the folder's name in the message, which leaves the rest of the wording free to
// change.
TEST(CopyTreeTest, AMissingSourceFailsWithItsPath) {
  UpdaterHome home;
  Result<void> copied = copy_tree(home.root() / "absent", home.install(), nullptr);
  ASSERT_FALSE(copied);
  EXPECT_NE(copied.error().message().find("absent"), std::string::npos);
}

TEST(RestoreBackupTest, NoJournalChangesNothing) {
  CopyFixture fixture;
  const Tree before = tree_of(fixture.home.install());
  EXPECT_TRUE(restore_backup(fixture.journal_path, fixture.backup, fixture.clock));
  EXPECT_EQ(tree_of(fixture.home.install()), before);
}

TEST(RollBackTest, UndoesStepsRecordedBeforeACrashWhateverTheirProgress) {
  UpdaterHome home;
  const fs::path backup = home.temp() / "backup";
  UpdaterHome::put(home.install(), "a.dll", "new a");  // replaced, backup taken
  UpdaterHome::put(backup, "a.dll", "old a");
  UpdaterHome::put(home.install(), ".b.dll.lkselfrenew-x", "half");  // created; crashed before its rename
  UpdaterHome::put(home.install(), "c.dll", "old c");                // recorded, never begun
  UpdaterHome::put(backup, "c.dll", "old c");
  const fs::path journal_path = home.temp() / "journal";
  {
    Result<UpdateJournal> journal = UpdateJournal::begin(journal_path, "install", home.install(), backup);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->record_file("a.dll", true, ".a.dll.lkselfrenew-y"));
    ASSERT_TRUE(journal->record_folder("sub"));
    ASSERT_TRUE(journal->record_file("sub/b.dll", false, ".b.dll.lkselfrenew-x"));
    ASSERT_TRUE(journal->record_file("c.dll", true, ".c.dll.lkselfrenew-z"));
    ASSERT_TRUE(journal->record_renaming());
  }
  fs::create_directories(home.install() / "sub");
  fs::rename(home.install() / ".b.dll.lkselfrenew-x", home.install() / "sub" / ".b.dll.lkselfrenew-x");
  // A torn last line: its step had not begun.
  std::ofstream(journal_path, std::ios::binary | std::ios::app) << "{\"file\":\"d.dll\",\"ba";

  Result<std::optional<JournalRecord>> record = read_update_journal(journal_path);
  ASSERT_TRUE(record);
  ASSERT_TRUE(*record);
  EXPECT_EQ((*record)->steps.size(), 4u);
  EXPECT_FALSE((*record)->done);
  test::ManualClock clock;
  ASSERT_TRUE(roll_back(**record, backup, clock));
  EXPECT_EQ(tree_of(home.install()), (Tree{{"a.dll", "old a"}, {"c.dll", "old c"}}));
}

// A file that cannot be put back is tried a few times and left; the launcher
// comes back first and every other step is still undone.
TEST(RollBackTest, GoesOnPastAStepItCannotUndo) {
  UpdaterHome home;
  const fs::path backup = home.temp() / "backup";
  for (const char* name : {"lklauncher", "a.dll", "b.dll"}) {
    UpdaterHome::put(home.install(), name, std::string("new ") + name);
    UpdaterHome::put(backup, name, std::string("old ") + name);
  }
  UpdaterHome::put(home.install(), "added.dll", "new added");
  const fs::path journal_path = home.temp() / "journal";
  {
    Result<UpdateJournal> journal = UpdateJournal::begin(journal_path, "install", home.install(), backup);
    ASSERT_TRUE(journal);
    for (const char* name : {"a.dll", "lklauncher", "b.dll"})
      ASSERT_TRUE(journal->record_file(name, true, ".lkselfrenew-t"));
    ASSERT_TRUE(journal->record_file("added.dll", false, ".lkselfrenew-u"));
    ASSERT_TRUE(journal->record_renaming());
  }
  test::Blocker blocked(home.install() / "b.dll");
  if (!blocked.set()) GTEST_SKIP() << "chattr +i does not work here";
  test::ManualClock clock;
  EXPECT_FALSE(restore_backup(journal_path, backup, clock, "lklauncher"));
  blocked.release();
  EXPECT_EQ(tree_of(home.install()),
            (Tree{{"a.dll", "old a.dll"}, {"b.dll", "new b.dll"}, {"lklauncher", "old lklauncher"}}));
  // The next try finishes the job.
  ASSERT_TRUE(restore_backup(journal_path, backup, clock, "lklauncher"));
  EXPECT_EQ(tree_of(home.install()),
            (Tree{{"a.dll", "old a.dll"}, {"b.dll", "old b.dll"}, {"lklauncher", "old lklauncher"}}));
}

// However many files are held, the roll-back gives up on them all together
// once its budget has passed, names them for the next run, and that run
// puts them back.
TEST(RollBackTest, AThousandHeldFilesEndWithinOneBudget) {
  UpdaterHome home;
  const fs::path backup = home.temp() / "backup";
  const fs::path journal_path = home.temp() / "journal";
  constexpr int kFiles = 1000;
  fs::create_directories(backup);
  std::vector<fs::path> targets;
  Tree old_tree;
  {
    Result<UpdateJournal> journal = UpdateJournal::begin(journal_path, "install", home.install(), backup);
    ASSERT_TRUE(journal);
    for (int file = 0; file < kFiles; ++file) {
      const std::string name = "f" + std::to_string(file) + ".dll";
      // Written plainly: a flush per file would only slow the test.
      std::ofstream(home.install() / name, std::ios::binary) << "new";
      std::ofstream(backup / name, std::ios::binary) << "old";
      old_tree[name] = "old";
      targets.push_back(home.install() / name);
      ASSERT_TRUE(journal->record_file(name, true, ".lkselfrenew-" + std::to_string(file)));
    }
    ASSERT_TRUE(journal->record_renaming());
  }
  test::Blockers blocked(targets);
  if (!blocked.set()) GTEST_SKIP() << "no file can be blocked here";
  test::ManualClock clock;
  Result<void> restored = restore_backup(journal_path, backup, clock);
  ASSERT_FALSE(restored);
  EXPECT_TRUE(
      restored.error().message().starts_with("the roll-back left 1000 entries for the next run (f999.dll, "))
      << restored.error().message();
  EXPECT_LE(clock.slept(), kRollBackBudget + kRollBackPause);
  blocked.release();
  ASSERT_TRUE(restore_backup(journal_path, backup, clock));
  EXPECT_EQ(tree_of(home.install()), old_tree);
}

TEST(ReadUpdateJournalTest, RefusesNamesThatLeaveTheInstallFolder) {
  UpdaterHome home;
  const fs::path journal_path = home.temp() / "journal";
  ASSERT_TRUE(
      platform::write_file_atomically(journal_path, "{\"target\":\"t\"}\n{\"folder\":\"../../etc\"}\n"));
  EXPECT_FALSE(read_update_journal(journal_path));
  ASSERT_TRUE(platform::write_file_atomically(journal_path, "{\"target\":\"t"));
  Result<std::optional<JournalRecord>> torn = read_update_journal(journal_path);
  ASSERT_TRUE(torn);
  EXPECT_FALSE(*torn);
}

TEST(RemoveLegacyFilesTest, KeepsTheRestartProgramAndWhatThePackageShips) {
  struct Case {
    const char* name;
    const char* restart;
    // A folder's name stands for all it holds: "resources" keeps resources/app.asar, which is not
    // listed itself.
    std::set<std::string> shipped;
    Tree expected;
  } cases[] = {
      {"restart lklauncher.exe in any case",
       "LkLauncher.EXE",
       {},
       {{"LKLauncher.exe", "x"},
        {"app.exe", "x"},
        {"data.PAK", "x"},
        {"folder.pak/", ""},
        {"lklauncher.exe", "x"}}},
      {"restart app.exe keeps none of the table",
       "app.exe",
       {},
       {{"app.exe", "x"}, {"data.PAK", "x"}, {"folder.pak/", ""}}},
      {"shipped names stay",
       "app.exe",
       {"ffmpeg.dll", "resources", "resources.pak"},
       {{"app.exe", "x"},
        {"data.PAK", "x"},
        {"ffmpeg.dll", "x"},
        {"folder.pak/", ""},
        {"resources/", ""},
        {"resources/app.asar", "x"},
        {"resources.pak", "x"}}},
  };
  // Names that differ only in case are one file on Windows: there the
  // install has only the first of each pair.
#ifdef _WIN32
  const std::set<std::string> case_twins = {"lklauncher.exe", "data.PAK"};
#else
  const std::set<std::string> case_twins;
#endif
  for (const Case& c : cases) {
    UpdaterHome home;
    for (const char* name :
         {"LKLauncher.exe", "lklauncher.exe", "ffmpeg.dll", "Uninstall LKLauncher_dev.exe", "resources.pak",
          "data.pak", "data.PAK", "app.exe", "resources/app.asar", "locales/en.pak"}) {
      if (!case_twins.contains(name)) UpdaterHome::put(home.install(), name, "x");
    }
    // A folder whose name ends in .pak must stay: that ending condemns files only.
    fs::create_directories(home.install() / "folder.pak");
    // Returns nothing, so the tree left behind is the only evidence of what it did.
    remove_legacy_files(home.install(), home.install() / c.restart, c.shipped);
    Tree expected = c.expected;
    for (const std::string& twin : case_twins)
      expected.erase(twin);
    EXPECT_EQ(tree_of(home.install()), expected) << c.name;
  }
}

// The expected tree has no "locales/" or "resources/" entry, so those folders must go along with
// the files in them. The new "lklauncher" stays, being both the restart program and a shipped
// name.
TEST(RemoveLegacyFilesTest, EveryNameOfTheOlderLauncherGoes) {
  UpdaterHome home;
  const char* legacy[] = {"LKLauncher.exe",
                          "LKLauncher_review.exe",
                          "LKLauncher_dev.exe",
                          "lklauncher.exe",
                          "Unzipper.exe",
                          "ffmpeg.dll",
                          "icudtl.dat",
                          "libEGL.dll",
                          "libGLESv2.dll",
                          "LICENSE.electron.txt",
                          "LICENSES.chromium.html",
                          "chrome_100_percent.pak",
                          "chrome_200_percent.pak",
                          "resources.pak",
                          "snapshot_blob.bin",
                          "v8_context_snapshot.bin",
                          "vk_swiftshader.dll",
                          "vk_swiftshader_icd.json",
                          "vulkan-1.dll",
                          "d3dcompiler_47.dll",
                          "Uninstall LKLauncher.exe",
                          "Uninstall LKLauncher_review.exe",
                          "Uninstall LKLauncher_dev.exe",
                          "locales/en-US.pak",
                          "resources/app.asar"};
  for (const char* name : legacy)
    UpdaterHome::put(home.install(), name, "old");
  UpdaterHome::put(home.install(), "lklauncher", "new");
  remove_legacy_files(home.install(), home.install() / "lklauncher", {"lklauncher"});
  EXPECT_EQ(tree_of(home.install()), (Tree{{"lklauncher", "new"}}));
  // Nothing there to delete is no error either.
  remove_legacy_files(home.install(), home.install() / "lklauncher", {});
}

// An older launcher's folder that is a link goes as a link (or, where the
// system cannot remove a link by itself, stays): what it points to keeps
// every file.
TEST(RemoveLegacyFilesTest, ALegacyFolderThatIsALinkKeepsWhatItPointsTo) {
  UpdaterHome home;
  UpdaterHome::put(home.root(), "outside-res/app.asar", "outside");
  UpdaterHome::put(home.root(), "outside-res/keep/notes.txt", "outside");
  UpdaterHome::put(home.install(), "lklauncher", "new");
  lk::test::make_symbolic_link("../outside-res", home.install() / "resources");
  remove_legacy_files(home.install(), home.install() / "lklauncher", {"lklauncher"});
  EXPECT_EQ(tree_of(home.root() / "outside-res"),
            (Tree{{"app.asar", "outside"}, {"keep/", ""}, {"keep/notes.txt", "outside"}}));
  EXPECT_EQ(platform::read_file(home.install() / "lklauncher").value_or(""), "new");
}

TEST(WriteUpdateStatusTest, TwoLinesWithoutALineEnd) {
  UpdaterHome home;
  ASSERT_TRUE(write_update_status("success", "update applied"));
  EXPECT_EQ(platform::read_file(home.status_file()).value_or(""), "success\nupdate applied");
  ASSERT_TRUE(write_update_status("failed", "zip entry rejected"));
  EXPECT_EQ(platform::read_file(home.status_file()).value_or(""), "failed\nzip entry rejected");
}

#ifndef _WIN32
// Another account's link at the status file's name is replaced, never
// followed, and the new file's mode is its own.
TEST(WriteUpdateStatusTest, APlantedLinkIsReplacedNotFollowed) {
  UpdaterHome home;
  const fs::path program = home.root() / "passwd";
  UpdaterHome::put(home.root(), "passwd", "a program");
  fs::permissions(program, fs::perms::set_uid | fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const fs::perms program_mode = fs::status(program).permissions();
  lk::test::make_symbolic_link(program, home.status_file());
  ASSERT_TRUE(write_update_status("success", "update applied"));
  EXPECT_TRUE(platform::is_regular_file_no_follow(home.status_file()));
  EXPECT_EQ(fs::status(home.status_file()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(platform::read_file(program).value_or(""), "a program");
  EXPECT_EQ(fs::status(program).permissions(), program_mode);
}
#endif

}  // namespace
}  // namespace lk::updater

namespace lk::updater {
namespace {

// Every spelling of one install folder (through links, with "." and "..",
// in another letter case on Windows) meets one working folder beside the
// real folder, so one lock: while one spelling holds it, every other waits.
TEST(WorkFolderTest, EverySpellingOfOneFolderMeetsOneLock) {
  UpdaterHome home;
  std::vector<fs::path> spellings = {home.install(), home.install() / ".", home.temp() / ".." / "install"};
#ifdef _WIN32
  spellings.push_back(home.root() / "INSTALL");
#else
  lk::test::make_symbolic_link(".", home.root() / "alias");
  lk::test::make_symbolic_link("install", home.root() / "install-link");
  spellings.push_back(home.root() / "alias" / "install");
  spellings.push_back(home.root() / "install-link");
#endif
  Result<platform::FolderIdentity> install = platform::folder_identity(home.install());
  ASSERT_TRUE(install);
  const fs::path expected = work_folder_for(*install);
  EXPECT_TRUE(fs::equivalent(expected.parent_path(), home.root()));
  EXPECT_EQ(expected.filename().string().size(), std::string(".lkselfrenew-").size() + 16);
  Result<WorkFolder> first = open_work_folder(*install);
  ASSERT_TRUE(first);
  test::ManualClock clock;
  Result<platform::FileLock> held = lock_work_folder(*first, clock, std::chrono::milliseconds(0));
  ASSERT_TRUE(held);
  for (const fs::path& spelling : spellings) {
    Result<platform::FolderIdentity> identity = platform::folder_identity(spelling);
    ASSERT_TRUE(identity) << spelling;
    EXPECT_EQ(work_folder_for(*identity), expected) << spelling;
    Result<WorkFolder> work = open_work_folder(*identity);
    ASSERT_TRUE(work) << spelling;
    Result<platform::FileLock> second = lock_work_folder(*work, clock, std::chrono::seconds(1));
    ASSERT_FALSE(second) << spelling;
    EXPECT_EQ(second.error().message(), kBusyMessage);
  }
  fs::create_directories(home.root() / "other");
  Result<platform::FolderIdentity> other = platform::folder_identity(home.root() / "other");
  ASSERT_TRUE(other);
  EXPECT_NE(work_folder_for(*other), expected);
}

}  // namespace
}  // namespace lk::updater
