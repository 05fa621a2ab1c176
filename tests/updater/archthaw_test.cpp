/*
 * Exercises the updater that unpacks a zip straight over an existing folder, from the names of its
 * temporary files to the reading of its options. Most of the extraction tests build an
 * InPlaceFixture, whose outcome() writes a zip, runs extract_in_place() on a small install folder
 * and folds the result into "ok" or the error text. tree_of() then gives the folder as a map of
 * paths to contents, and comparing the whole map shows a stray temporary file as well as a wrong
 * content. The last test goes through run_archthaw() instead, with a manual clock passed in.
 */
#include "updater/archthaw_run.h"

#include <gtest/gtest.h>

#include "text/base64.h"

#include "support/links.h"
#include "support/manual_clock.h"
#include "support/powershell_texts.h"
#include "updater_home.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;
using test::package_entry;
using test::tree_of;
using test::UpdaterHome;
using Tree = std::map<std::string, std::string>;

// Short whatever the file's name, and known again by a later run, in the
// earlier versions' longer form too.
TEST(InPlaceTemporaryNameTest, ShortAndKnownAgain) {
  EXPECT_EQ(in_place_temporary_name("k3x9q1"), ".k3x9q1.lklauncher-update-tmp");
  // The refused rows each break one part of the pattern: no dot before the part in front of the
  // suffix, capitals, five characters instead of six, six characters with letters rather than a
  // dot before them, and text after the suffix. The next run deletes files whose names match, so a
  // looser match would delete files that are not the updater's.
  struct Case {
    const char* name;
    bool ours;
  } cases[] = {
      {".k3x9q1.lklauncher-update-tmp", true},      {".app.exe.k3x9q1.lklauncher-update-tmp", true},
      {"app.lklauncher-update-tmp", false},         {".K3X9Q1.lklauncher-update-tmp", false},
      {".k3x9q.lklauncher-update-tmp", false},      {".appk3x9q1.lklauncher-update-tmp", false},
      {".k3x9q1.lklauncher-update-tmp.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_in_place_temporary_name(c.name), c.ours) << c.name;
}

// The message travels as base64 of its UTF-8: an apostrophe shows once, and
// no quote or line of it can end the script's literal.
TEST(UnzipErrorBoxScriptTest, Golden) {
  // The four bytes of "it's" encode as one full group and one of a single byte: "it'" gives aXQn
  // and "s" gives cw==. The base64 alphabet has no apostrophe, so the literal needs no escaping.
  EXPECT_EQ(unzip_error_box_script("it's"),
            "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show("
            "[System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('aXQncw==')),"
            "[System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String("
            "'TEtMYXVuY2hlciBVcGRhdGVy')),'OK','Error') | Out-Null");
}

// Whatever quotes and lines the message holds, the script's first literal
// is base64 that decodes to exactly the message, and nothing else of it
// reaches the script.
TEST(UnzipErrorBoxScriptTest, TheMessageArrivesWhole) {
  // PowerShell also takes the curly quotes U+2018 to U+201B as single quotes, so doubling the
  // plain apostrophe alone would not keep a message inside its literal.
  for (const char* quote : {"'", "\u2018", "\u2019", "\u201A", "\u201B", "\""}) {
    // A quote and @ at the start of a line is how PowerShell closes a here-string, so this message
    // would end that kind of literal too, and the rest would run as a command.
    const std::string message = std::string("bad entry\n") + quote + "@; Remove-Item C:\\";
    const std::string script = unzip_error_box_script(message);
    const std::vector<std::string> texts = test::powershell_texts(script);
    // Stops the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(texts.empty()) << quote;
    EXPECT_EQ(texts.front(), message) << quote;
    EXPECT_EQ(script.find("Remove-Item"), std::string::npos) << quote;
  }
}

struct InPlaceFixture {
  UpdaterHome home;
  // Built from home.root(), so home has to stay declared above it: members are initialised in the
  // order of their declaration.
  fs::path package = home.root() / "update.zip";

  // No archive in these tests names keep.txt, so it shows that files the package does not mention
  // survive.
  InPlaceFixture() {
    UpdaterHome::put(home.install(), "app.exe", "old app");
    UpdaterHome::put(home.install(), "keep.txt", "kept");
  }

  // Rewrites the package at every call, so one fixture can try several archives in turn on the
  // same folder.
  std::string outcome(const std::vector<test::ZipWriterEntry>& entries) {
    test::write_zip(package, entries);
    Result<void> unpacked = extract_in_place(package, home.install());
    return unpacked ? "ok" : unpacked.error().message();
  }
};

TEST(ExtractInPlaceTest, ReplacesFilesAndLeavesNoTemporaryFile) {
  InPlaceFixture fixture;
  EXPECT_EQ(fixture.outcome({package_entry("app.exe", "new app", true), package_entry("data/", ""),
                             package_entry("data/a.bin", "A")}),
            "ok");
  // app.exe is replaced, data/ is new, and keep.txt stays although the archive lacks it. A
  // temporary file left beside any of them would be an extra entry here.
  EXPECT_EQ(tree_of(fixture.home.install()), (Tree{{test::executable_entry("app.exe"), "new app"},
                                                   {"data/", ""},
                                                   {"data/a.bin", "A"},
                                                   {"keep.txt", "kept"}}));
  // Extraction leaves the package where it is; a caller that wants it gone has to remove it.
  EXPECT_TRUE(fs::exists(fixture.package));
}

// Every row puts a good app.exe before the bad entry. Code that wrote entries as it read them
// would have replaced app.exe by the time it met the fault, so the whole archive has to be checked
// before the first file changes.
TEST(ExtractInPlaceTest, ABadArchiveChangesNothing) {
  struct Case {
    const char* name;
    std::vector<test::ZipWriterEntry> entries;
    const char* message;  // a prefix
  } cases[] = {
      {"climbing name last",
       {package_entry("app.exe", "new"), package_entry("../x.dll", "x")},
       "unsafe zip entry rejected: ../x.dll"},
      {"down and up",
       {package_entry("app.exe", "new"), package_entry("sub/../x.dll", "x")},
       "unsafe zip entry rejected: sub/../x.dll"},
      {"device name",
       {package_entry("app.exe", "new"), package_entry("nul", "x")},
       "unsafe zip entry rejected: nul"},
      {"bad CRC last", {package_entry("app.exe", "new"), {.name = "b.dll", .content = "b", .crc32 = 7}}, ""},
      {"encrypted last",
       {package_entry("app.exe", "new"), {.name = "b.dll", .content = "b", .encrypted_flag = true}},
       ""},
  };
  for (const Case& c : cases) {
    // A fresh folder for each row keeps a change made by one row out of the next row's starting
    // tree.
    InPlaceFixture fixture;
    const Tree before = tree_of(fixture.home.install());
    const std::string message = fixture.outcome(c.entries);
    EXPECT_NE(message, "ok") << c.name;
    EXPECT_TRUE(message.starts_with(c.message)) << c.name << ": " << message;
    EXPECT_EQ(tree_of(fixture.home.install()), before) << c.name;
  }
}

TEST(ExtractInPlaceTest, AFolderWhereTheArchiveHasAFileCannotBeReplaced) {
  InPlaceFixture fixture;
  // The folder is not empty, and a file cannot be renamed over it, so the failure comes at the
  // replacement itself and not in the check of the names.
  fs::create_directories(fixture.home.install() / "lib.dll" / "inside");
  const std::string message = fixture.outcome({package_entry("lib.dll", "x")});
  // Compared up to the colon, since the system's own error text follows.
  EXPECT_TRUE(
      message.starts_with("failed to replace " + (fixture.home.install() / "lib.dll").string() + ": "))
      << message;
  // The new content had no place to go, and no temporary file of it may stay behind either.
  EXPECT_EQ(tree_of(fixture.home.install()),
            (Tree{{"app.exe", "old app"}, {"keep.txt", "kept"}, {"lib.dll/", ""}, {"lib.dll/inside/", ""}}));
}

// A folder of the target that is a link is never written through, not even
// for the files before it in the archive.
TEST(ExtractInPlaceTest, ALinkInTheTargetIsNeverFollowed) {
  InPlaceFixture fixture;
  const fs::path elsewhere = fixture.home.root() / "elsewhere";
  // The link's text is read from the folder that holds it, so "../elsewhere" reaches this folder
  // because the install folder lies directly under home.root().
  fs::create_directories(elsewhere);
  // Under wine the host's link, which Windows programs see as a reparse point.
  test::make_symbolic_link("../elsewhere", fixture.home.install() / "lib");
  const Tree before = tree_of(fixture.home.install());
  // The link is met in three ways: as the parent of a file, as a folder entry of its own, and two
  // levels above a file.
  for (const std::vector<test::ZipWriterEntry>& entries :
       {std::vector<test::ZipWriterEntry>{package_entry("app.exe", "new"),
                                          package_entry("lib/core.dll", "x")},
        std::vector<test::ZipWriterEntry>{package_entry("app.exe", "new"), package_entry("lib/", "")},
        std::vector<test::ZipWriterEntry>{package_entry("lib/sub/core.dll", "x")}}) {
    EXPECT_EQ(fixture.outcome(entries),
              "update path passes through a link: " + (fixture.home.install() / "lib").string());
    // app.exe comes first in two of the archives and still has its old content, so the links are
    // looked for before anything is written.
    EXPECT_EQ(tree_of(fixture.home.install()), before);
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

// What a killed run left beside the files it was replacing goes in the
// next run; a link or a folder of such a name, and other names, stay.
TEST(ExtractInPlaceTest, ARerunRemovesTheTemporaryFilesOfAnEarlierRun) {
  InPlaceFixture fixture;
  for (const char* name : {".k3x9q1.lklauncher-update-tmp", "data/.app.exe.a1b2c3.lklauncher-update-tmp",
                           "other.lklauncher-update-tmp"})
    UpdaterHome::put(fixture.home.install(), name, "left");
  // The name matches the pattern, but the clean-up takes files and leaves folders.
  fs::create_directories(fixture.home.install() / ".zzzzzz.lklauncher-update-tmp");
  EXPECT_EQ(fixture.outcome({package_entry("app.exe", "new app"), package_entry("data/a.bin", "A")}), "ok");
  EXPECT_EQ(tree_of(fixture.home.install()), (Tree{{".zzzzzz.lklauncher-update-tmp/", ""},
                                                   {"app.exe", "new app"},
                                                   {"data/", ""},
                                                   {"data/a.bin", "A"},
                                                   {"keep.txt", "kept"},
                                                   {"other.lklauncher-update-tmp", "left"}}));
}

// A name of 255 bytes is replaced like any other.
TEST(ExtractInPlaceTest, TheLongestNamesAreReplaced) {
  InPlaceFixture fixture;
  // 255 bytes is the usual limit for one name, so a temporary name made by adding to this one
  // could not be created.
  const std::string name(255, 'n');
  EXPECT_EQ(fixture.outcome({package_entry(name, "new long")}), "ok");
  EXPECT_EQ(platform::read_file(fixture.home.install() / name).value_or(""), "new long");
}

TEST(RunArchthawTest, OptionsAreReadInOrderAndTheFolderIsMadeBeforeTheWait) {
  InPlaceFixture fixture;
  test::ManualClock clock;
  auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "archthaw");
    Result<void> ran = run_archthaw(arguments, clock);
    return ran ? std::string("ok") : ran.error().message();
  };
  const std::string zip = fixture.package.string();
  const std::string fresh = (fixture.home.root() / "fresh" / "target").string();
  EXPECT_EQ(run({"--target", "t", "--pid", "1"}), "missing --zip");
  EXPECT_EQ(run({"--zip", zip, "--pid", "1"}), "missing --target");
  // The package has not been written yet, but the error is about the pid: the options are read in
  // full before the zip is looked for.
  EXPECT_EQ(run({"--zip", zip, "--target", "t", "--pid", "-1"}), "invalid --pid");
  EXPECT_EQ(run({"--zip", zip, "--target", "t", "--pid"}), "missing value for --pid");
  EXPECT_EQ(run({"--zip", "absent.zip", "--target", fresh, "--pid", "1"}),
            "zip file does not exist: absent.zip");
  // The zip is checked before the target is made, so a wrong path leaves no empty folder behind.
  EXPECT_FALSE(fs::exists(fresh));
  test::write_zip(fixture.package, {});
  // 4294967295 is the largest value a 32-bit pid can hold. The archive is empty, so the folder
  // found below was made by the run and not by an entry.
  EXPECT_EQ(run({"--zip", zip, "--target", fresh, "--pid", "4294967295"}), "ok");
  EXPECT_TRUE(fs::is_directory(fresh));
  // A folder passes the existence check and fails as an archive after the wait.
  EXPECT_NE(run({"--zip", fixture.home.install().string(), "--target", fresh, "--pid", "4294967295"}), "ok");
}

}  // namespace
}  // namespace lk::updater
