/*
 * Exercises archthaw inside the test process, from its small text builders up to the whole run.
 * The unpacking tests share a fixture that writes an archive, extracts it over a small
 * installation and reduces the result to a string. They then compare the complete folder tree, so
 * a changed, lost or left-over file shows up.
 */
#include "updater/archthaw_run.h"

#include <gtest/gtest.h>

#include "support/manual_clock.h"
#include "updater_home.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;
using test::package_entry;
using test::tree_of;
using test::UpdaterHome;
using Tree = std::map<std::string, std::string>;

// The token goes behind the full name, extension included. With the same token, app.exe and
// app.dll still get different temporary names; dropping the extension would make them collide. A
// name that already ends in the suffix gets it once more.
TEST(InPlaceTemporaryNameTest, KeepsTheWholeNameSoSiblingsNeverShareOne) {
  struct Case {
    const char* file_name;
    const char* expected;
  } cases[] = {
      {"app.exe", ".app.exe.k3x9q1.lklauncher-update-tmp"},
      {"app.dll", ".app.dll.k3x9q1.lklauncher-update-tmp"},
      {"LICENSE", ".LICENSE.k3x9q1.lklauncher-update-tmp"},
      {"app.lklauncher-update-tmp", ".app.lklauncher-update-tmp.k3x9q1.lklauncher-update-tmp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(in_place_temporary_name(c.file_name, "k3x9q1"), c.expected);
}

// Every single quote in the message is doubled, so the line "'@ not the end" becomes "''@ not the
// end". Only the last line of the script begins with a lone quote and "@".
TEST(UnzipErrorBoxScriptTest, Golden) {
  EXPECT_EQ(unzip_error_box_script("it's broken\n'@ not the end"),
            "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show(@'\n"
            "it''s broken\n''@ not the end\n"
            "'@,'LKLauncher Updater','OK','Error') | Out-Null");
}

TEST(UnzipErrorBoxScriptTest, NoLineOfTheMessageEndsTheHereString) {
  // PowerShell ends a here-string at a line that begins with any single
  // quote and "@", the typographic ones included.
  for (const char* quote : {"'", "\u2018", "\u2019", "\u201A", "\u201B"}) {
    // The line starts with the closing mark and goes on with a command, which would run if the
    // here-string ended there.
    const std::string line = std::string(quote) + "@; Remove-Item -Recurse C:\\";
    const std::string script = unzip_error_box_script("bad entry\n" + line);
    // The line breaks in the search tie it to a whole line. Without the first one, the doubled
    // form would match too, since it contains the single form.
    EXPECT_EQ(script.find("\n" + line + "\n"), std::string::npos) << quote;
    EXPECT_NE(script.find("\n" + std::string(quote) + line + "\n"), std::string::npos) << quote;
  }
}

// An installation with one file that archives replace and one, keep.txt, that none of them
// mention. The package isn't written until outcome() is called.
struct InPlaceFixture {
  UpdaterHome home;
  fs::path package = home.root() / "update.zip";

  InPlaceFixture() {
    UpdaterHome::put(home.install(), "app.exe", "old app");
    UpdaterHome::put(home.install(), "keep.txt", "kept");
  }

  // Gives "ok" or the error's message, so one string comparison covers both success and the kind
  // of failure.
  std::string outcome(const std::vector<test::ZipWriterEntry>& entries) {
    test::write_zip(package, entries);
    Result<void> unpacked = extract_in_place(package, home.install());
    return unpacked ? "ok" : unpacked.error().message();
  }
};

TEST(ExtractInPlaceTest, ReplacesFilesAndLeavesNoTemporaryFile) {
  InPlaceFixture fixture;
  // Covers the three kinds of entry: a file that exists, a folder of its own, and a new file
  // inside that folder.
  EXPECT_EQ(fixture.outcome({package_entry("app.exe", "new app", true), package_entry("data/", ""),
                             package_entry("data/a.bin", "A")}),
            "ok");
  EXPECT_EQ(tree_of(fixture.home.install()), (Tree{{test::executable_entry("app.exe"), "new app"},
                                                   {"data/", ""},
                                                   {"data/a.bin", "A"},
                                                   {"keep.txt", "kept"}}));
  // Extraction leaves the archive in place.
  EXPECT_TRUE(fs::exists(fixture.package));
}

TEST(ExtractInPlaceTest, ABadArchiveChangesNothing) {
  struct Case {
    const char* name;
    std::vector<test::ZipWriterEntry> entries;
    // An empty prefix matches every message, even "ok", so the loop checks separately that the
    // extraction failed.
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
  // Each archive starts with a valid new app.exe and has its fault in the last entry. Replacing
  // files while still reading the archive would leave "new" in app.exe and break the tree
  // comparison.
  for (const Case& c : cases) {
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
  // The folder holds another one, so it isn't empty when the file of the same name should take its
  // place.
  fs::create_directories(fixture.home.install() / "lib.dll" / "inside");
  const std::string message = fixture.outcome({package_entry("lib.dll", "x")});
  EXPECT_TRUE(
      message.starts_with("failed to replace " + (fixture.home.install() / "lib.dll").string() + ": "))
      << message;
  // Both folders are still there, and the full listing also rules out a temporary file left by the
  // failed replacement.
  EXPECT_EQ(tree_of(fixture.home.install()),
            (Tree{{"app.exe", "old app"}, {"keep.txt", "kept"}, {"lib.dll/", ""}, {"lib.dll/inside/", ""}}));
}

TEST(RunArchthawTest, OptionsAreReadInOrderAndTheFolderIsMadeBeforeTheWait) {
  InPlaceFixture fixture;
  test::ManualClock clock;
  // Adds the program name in front, because run_archthaw takes the arguments as a command line
  // gives them.
  auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "archthaw");
    Result<void> ran = run_archthaw(arguments, clock);
    return ran ? std::string("ok") : ran.error().message();
  };
  const std::string zip = fixture.package.string();
  const std::string fresh = (fixture.home.root() / "fresh" / "target").string();
  // The package doesn't exist yet during these four runs. That they complain about an option shows
  // that the options are checked before the archive is looked for.
  EXPECT_EQ(run({"--target", "t", "--pid", "1"}), "missing --zip");
  EXPECT_EQ(run({"--zip", zip, "--pid", "1"}), "missing --target");
  EXPECT_EQ(run({"--zip", zip, "--target", "t", "--pid", "-1"}), "invalid --pid");
  EXPECT_EQ(run({"--zip", zip, "--target", "t", "--pid"}), "missing value for --pid");
  EXPECT_EQ(run({"--zip", "absent.zip", "--target", fresh, "--pid", "1"}),
            "zip file does not exist: absent.zip");
  // A missing archive is noticed before the target is made, so the failed run leaves no empty
  // folder.
  EXPECT_FALSE(fs::exists(fresh));
  // An archive without entries is enough here: the run succeeds, and the target folder can't owe
  // its existence to an unpacked file.
  test::write_zip(fixture.package, {});
  EXPECT_EQ(run({"--zip", zip, "--target", fresh, "--pid", "4294967295"}), "ok");
  EXPECT_TRUE(fs::is_directory(fresh));
  // A folder passes the existence check and fails as an archive after the wait.
  EXPECT_NE(run({"--zip", fixture.home.install().string(), "--target", fresh, "--pid", "4294967295"}), "ok");
}

}  // namespace
}  // namespace lk::updater
