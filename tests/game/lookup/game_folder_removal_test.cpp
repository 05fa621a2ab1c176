/*
 * Checks that removing the game deletes the entries it is given and the uninstaller, and leaves
 * the user's files alone. Most tests build a game folder mixed with user files and a second folder
 * beside it, run the removal, then read the surviving files back. Links and names that lead out of
 * the folder must be refused with an exact error, and a failed removal must leave enough behind
 * for another try.
 */
#include "game/lookup/game_folder_removal.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text_files.h"
#include "support/links.h"
#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

constexpr auto write = lk::testing::write_text;
constexpr auto read = lk::testing::read_text;

// A game folder the user shares with files of their own, and a folder of
// the user's beside it.
struct SharedFolder {
  // Declared first because both paths below are built from it, and destroyed last.
  test::TempDir temp;
  fs::path folder = temp.path() / "Games";
  fs::path outside = temp.path() / "Docs";

  SharedFolder() {
    write(folder / "Emberwake.exe", "game");
    write(folder / "Emberwake_Data" / "level0", "level");
    write(folder / "Emberwake_Data" / "Plugins" / "x.dll", "plugin");
    write(folder / "readme.txt", "readme");
    write(folder / "uninstall", "uninstaller");
    write(folder / "notes.txt", "mine");
    write(folder / "saves" / "slot1", "my save");
    write(outside / "notes.txt", "mine");
    write(outside / "pics" / "cat.png", "cat");
  }

  // Reading the contents, not just testing for existence, also catches a file that was emptied or
  // replaced.
  void expect_user_files() const {
    EXPECT_EQ(read(folder / "notes.txt"), "mine");
    EXPECT_EQ(read(folder / "saves" / "slot1"), "my save");
    expect_outside();
  }

  // Separate from the check above for tests that remove the user's files inside the game folder on
  // purpose.
  void expect_outside() const {
    EXPECT_EQ(read(outside / "notes.txt"), "mine");
    EXPECT_EQ(read(outside / "pics" / "cat.png"), "cat");
  }
};

// The uninstaller is not listed: it is passed as an argument of its own, because it has to go
// after these entries.
const std::vector<fs::path> kGameEntries{"Emberwake.exe", "Emberwake_Data", "readme.txt"};

TEST(GameEntriesRemovalTest, RemovesTheNamedEntriesAndKeepsTheRest) {
  SharedFolder shared;
  // Removal of the folder is asked for here, yet it stays because notes.txt and saves are still in
  // it.
  ASSERT_TRUE(remove_game_entries(shared.folder, kGameEntries, "uninstall", true));
  for (const char* entry : {"Emberwake.exe", "Emberwake_Data", "readme.txt", "uninstall"})
    EXPECT_FALSE(platform::path_exists(shared.folder / entry)) << entry;
  shared.expect_user_files();
}

TEST(GameEntriesRemovalTest, TheFolderGoesOnlyWhenAskedAndEmpty) {
  for (const bool asked : {false, true}) {
    SharedFolder shared;
    // With the user's files gone, the removal leaves the folder empty, so only the flag decides
    // whether it goes too.
    fs::remove(shared.folder / "notes.txt");
    fs::remove_all(shared.folder / "saves");
    ASSERT_TRUE(remove_game_entries(shared.folder, kGameEntries, "uninstall", asked));
    EXPECT_EQ(platform::path_exists(shared.folder), !asked);
    shared.expect_outside();
  }
}

TEST(GameEntriesRemovalTest, AMissingFolderOrEntryIsNoFailure) {
  SharedFolder shared;
  // Covers a missing file, a missing parent folder and a path that runs through a file as if it
  // were a folder. The uninstaller name "uninstall.exe" is absent as well, since the fixture
  // writes "uninstall". None of these may stop Emberwake.exe from going.
  const std::vector<fs::path> entries{"gone.dll", "gone/deeper", "Emberwake.exe/inside", "Emberwake.exe"};
  EXPECT_TRUE(remove_game_entries(shared.folder, entries, "uninstall.exe", true));
  EXPECT_FALSE(platform::path_exists(shared.folder / "Emberwake.exe"));
  EXPECT_TRUE(remove_game_entries(shared.temp.path() / "none", entries, "uninstall", true));
  shared.expect_user_files();
}

// A name the folder cannot hold is skipped and reported; the others go.
TEST(GameEntriesRemovalTest, RefusesNamesOutsideTheFolder) {
  SharedFolder shared;
  // Joining an absolute path to a folder yields the absolute path itself, so this name would reach
  // the user's file directly. The second name first enters the game's data folder and then climbs
  // out: Games/Emberwake_Data/../../Docs is Docs beside Games.
  const fs::path absolute = shared.outside / "notes.txt";
  for (const fs::path& name :
       {fs::path("../Docs/notes.txt"), fs::path("Emberwake_Data/../../Docs"), absolute}) {
    const std::vector<fs::path> entries{name, "readme.txt"};
    // The empty uninstaller name and the false flag leave the named entries as the only things to
    // remove.
    const Result<void> removed = remove_game_entries(shared.folder, entries, {}, false);
    ASSERT_FALSE(removed) << text::path_to_utf8(name);
    EXPECT_EQ(removed.error().message(), "failed to remove " + text::path_to_utf8(shared.folder / name));
    ASSERT_NE(removed.error().cause(), nullptr);
    EXPECT_EQ(removed.error().cause()->message(),
              "refused to remove an entry outside the folder: " + text::path_to_utf8(name));
    EXPECT_FALSE(platform::path_exists(shared.folder / "readme.txt")) << text::path_to_utf8(name);
    shared.expect_user_files();
    // Put back for the next name, whose round again expects readme.txt to be removed.
    write(shared.folder / "readme.txt", "readme");
  }
}

// A failure ends the removal before the marks and the uninstaller, so the
// folder is still known as the game's for a retry, which finishes.
TEST(GameEntriesRemovalTest, AFailureKeepsTheMarksAndTheUninstallerForARetry) {
  SharedFolder shared;
  // The target is relative to the link's own folder, so "linked/notes.txt" is really the user's
  // Docs/notes.txt.
  test::make_symbolic_link("../Docs", shared.folder / "linked");
  // The marks, Emberwake.exe and Emberwake_Data, stand before and after the failing entry, so the
  // test shows that they are held back wherever the list places them.
  const std::vector<fs::path> entries{"Emberwake.exe", "linked/notes.txt", "Emberwake_Data", "readme.txt"};

  const Result<void> removed = remove_game_entries(shared.folder, entries, "uninstall", true);

  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().chain(),
            "failed to remove " + text::path_to_utf8(shared.folder / "linked/notes.txt") +
                ": refused to remove through a link: " + text::path_to_utf8(shared.folder / "linked"));
  EXPECT_FALSE(platform::path_exists(shared.folder / "readme.txt")) << "the others go on past a failure";
  EXPECT_EQ(read(shared.folder / "Emberwake.exe"), "game");
  EXPECT_EQ(read(shared.folder / "Emberwake_Data" / "level0"), "level");
  EXPECT_EQ(read(shared.folder / "uninstall"), "uninstaller");
  shared.expect_user_files();

  // The retry leaves out the linked entry that caused the failure, and readme.txt, which is
  // already gone.
  const std::vector<fs::path> retry{"Emberwake.exe", "Emberwake_Data"};
  ASSERT_TRUE(remove_game_entries(shared.folder, retry, "uninstall", true));
  EXPECT_FALSE(platform::path_exists(shared.folder / "Emberwake_Data"));
  EXPECT_FALSE(platform::path_exists(shared.folder / "uninstall"));
  shared.expect_user_files();
}

// The folder itself a link (a junction on Windows) to a folder of the user's:
// refused, and nothing in the user's folder goes.
TEST(GameEntriesRemovalTest, RefusesALinkedFolder) {
  SharedFolder shared;
  // A file with the name of a game entry: a removal that followed the link would delete it.
  write(shared.outside / "Emberwake.exe", "user's copy");
  const fs::path link = shared.temp.path() / "DocsLink";
  test::make_symbolic_link("Docs", link);
  const std::string refusal = "refused to remove through a link: " + text::path_to_utf8(link);

  const Result<void> entries = remove_game_entries(link, kGameEntries, "uninstall", true);
  ASSERT_FALSE(entries);
  // The chain is the refusal alone, without "failed to remove" and an entry's name, because the
  // folder itself is refused.
  EXPECT_EQ(entries.error().chain(), refusal);

  EXPECT_EQ(read(shared.outside / "Emberwake.exe"), "user's copy");
  shared.expect_outside();
}

TEST(GameEntriesRemovalTest, RemovesAFolderEntryWithLinksInsideAsLinks) {
  SharedFolder shared;
  const fs::path link = shared.folder / "Emberwake_Data" / "linked";
  // From inside Emberwake_Data two steps up reach the temporary folder, so the link points to the
  // user's Docs.
  test::make_symbolic_link("../../Docs", link);
  // The user's own entries are listed too, so that nothing is left to keep the folder from being
  // removed.
  const std::vector<fs::path> everything{"Emberwake.exe", "Emberwake_Data", "notes.txt", "readme.txt",
                                         "saves"};
  const Result<void> removed = remove_game_entries(shared.folder, everything, "uninstall", true);
#ifdef _WIN32
  // The link is the host's (wine makes none itself), which wine removes only
  // with what it points to: it stays, and so do the marks and the
  // uninstaller.
  ASSERT_FALSE(removed);
  EXPECT_THAT(removed.error().chain(),
              ::testing::EndsWith("the link cannot be removed without what it points to"));
  EXPECT_TRUE(platform::path_exists(link));
  EXPECT_EQ(read(shared.folder / "uninstall"), "uninstaller");
  EXPECT_FALSE(platform::path_exists(shared.folder / "readme.txt"));
#else
  ASSERT_TRUE(removed) << removed.error().chain();
  EXPECT_FALSE(platform::path_exists(shared.folder));
#endif
  // Holds on both platforms: whether or not the link could be removed, the files it points to
  // remain.
  shared.expect_outside();
}

TEST(GameEntriesRemovalTest, AMissingFolderIsNoFailure) {
  test::TempDir temp;
  // Nothing to remove counts as done, so a removal can be repeated after the folder has gone.
  EXPECT_TRUE(remove_game_entries(temp.path() / "none", kGameEntries, "uninstall", true));
}

}  // namespace
}  // namespace lk
