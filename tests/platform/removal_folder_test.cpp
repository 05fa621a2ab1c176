/*
 * Opens the game folder of a LinkedTree as a RemovalFolder and removes entries by their relative
 * names, while the user's folder beside it must stay whole. open() gives an error for a link or a
 * file, an empty optional for a missing folder, and otherwise the folder to remove from. remove()
 * reports through the failures of a TreeRemoval, each with a path and an error, and
 * remove_itself() comes last, once the folder is empty.
 */
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "linked_tree.h"
#include "platform/files.h"
#include "platform/tree_removal.h"
#include "support/folder_link.h"
#include "text/path_text.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using namespace lk::testing;

#ifdef _WIN32
bool under_wine() {
  // Wine's ntdll exports this function and that of Windows does not. GetModuleHandleW() takes no
  // reference, so nothing is released.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

// Throws because the fatal assertions of GoogleTest work only in functions returning void; the
// exception fails the test that called. An error and a missing folder both end here.
RemovalFolder open_tree(const LinkedTree& fixture) {
  Result<std::optional<RemovalFolder>> opened = RemovalFolder::open(fixture.tree);
  if (!opened || !*opened) throw std::runtime_error("the game folder did not open");
  return std::move(**opened);
}

TEST(RemovalFolderTest, ListsAndRemovesEntriesAndThenItself) {
  LinkedTree fixture;
  RemovalFolder opened = open_tree(fixture);
  std::vector<fs::path> names = opened.entry_names().value();
  // A folder listing comes in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<fs::path>{"Emberwake.exe", "Emberwake_Data"}));
  // The file goes before its folder, which is then named with a trailing separator. The last two
  // names do not exist: what is already gone counts as removed.
  for (const char* entry :
       {"Emberwake_Data/level0", "Emberwake_Data/", "Emberwake.exe", "none", "none/deeper"})
    EXPECT_TRUE(opened.remove(entry).complete()) << entry;
  EXPECT_TRUE(opened.entry_names().value().empty());
  EXPECT_TRUE(opened.remove_itself());
  EXPECT_FALSE(path_exists(fixture.tree));
  EXPECT_TRUE(fixture.outside_kept());
}

// The folder given with a trailing separator is the folder, or the link.
TEST(RemovalFolderTest, RefusesAFolderThatIsALink) {
  LinkedTree fixture;
  const fs::path link = fixture.temp.path() / "link";
  lk::test::make_symbolic_link("outside", link);
  // With a trailing separator POSIX calls follow the link, so the second form would reach the
  // user's folder if it were passed on as given. Both forms must name the link without the
  // separator.
  for (const fs::path& given : {link, fs::path(link.native() + fs::path("/").native())}) {
    const Result<std::optional<RemovalFolder>> opened = RemovalFolder::open(given);
    ASSERT_FALSE(opened) << text::path_to_utf8(given);
    EXPECT_EQ(opened.error().message(), "refused to remove through a link: " + text::path_to_utf8(link));
  }
  EXPECT_FALSE(RemovalFolder::open(fixture.tree / "Emberwake.exe"));
  // This names the temp folder, which also holds the user's folder.
  EXPECT_FALSE(RemovalFolder::open(fixture.tree / ".."));
  const Result<std::optional<RemovalFolder>> missing = RemovalFolder::open(fixture.temp.path() / "none");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_TRUE(fixture.outside_kept());
}

TEST(RemovalFolderTest, KeepsAnEntryReachedThroughALinkAndReportsIt) {
  LinkedTree fixture;
  // The target is read from the link's own folder, so ".." climbs from "game" to the temp folder.
  lk::test::make_symbolic_link("../outside", fixture.tree / "saves");
  const RemovalFolder opened = open_tree(fixture);
  for (const char* entry : {"saves/notes.txt", "saves/pics", "saves/pics/cat.png"}) {
    const TreeRemoval removal = opened.remove(entry);
    ASSERT_EQ(removal.failures.size(), 1U) << entry;
    // The failure carries the entry asked for, the message the link that stopped it: for
    // "saves/pics/cat.png" the message names only "saves".
    EXPECT_EQ(removal.failures.front().path, fixture.tree / entry);
    EXPECT_EQ(removal.failures.front().error.message(),
              "refused to remove through a link: " + text::path_to_utf8(fixture.tree / "saves"));
  }
  EXPECT_TRUE(fixture.outside_kept());
}

TEST(RemovalFolderTest, RefusesNamesOutsideTheFolder) {
  LinkedTree fixture;
  const RemovalFolder opened = open_tree(fixture);
  // "Emberwake_Data/../.." enters the folder and climbs out above it. An absolute path would
  // replace the folder when joined to it with "/". The empty name and "." mean the folder itself,
  // which only remove_itself() may take.
  for (const fs::path& entry :
       {fs::path(".."), fs::path("../outside/notes.txt"), fs::path("Emberwake_Data/../.."),
        fixture.outside / "notes.txt", fs::path(), fs::path(".")}) {
    const TreeRemoval removal = opened.remove(entry);
    ASSERT_EQ(removal.failures.size(), 1U) << text::path_to_utf8(entry);
    EXPECT_EQ(removal.failures.front().error.message(),
              "refused to remove an entry outside the folder: " + text::path_to_utf8(entry));
  }
  EXPECT_EQ(read_text(fixture.tree / "Emberwake.exe"), "game");
  EXPECT_TRUE(fixture.outside_kept());
}

// The folder is the one opened, whatever its path names later. On Linux
// the path may be given to a link to the user's folder meanwhile, and the
// removal stays in the opened folder. Windows refuses to rename a folder held
// open; wine renames it, and then the opened folder removes nothing.
TEST(RemovalFolderTest, RemovesFromTheFolderOpenedNotFromItsPath) {
  LinkedTree fixture;
  // Has the name of a game file, so a removal that followed the path after the swap would delete
  // it. outside_kept() does not look at it; the test reads it at its end.
  write_text(fixture.outside / "Emberwake.exe", "user's copy");
  RemovalFolder opened = open_tree(fixture);
  const fs::path moved = fixture.temp.path() / "moved";
  std::error_code renamed;
  // The error_code form does not throw, as a refused rename is the expected result on Windows.
  fs::rename(fixture.tree, moved, renamed);
#ifdef _WIN32
  if (!under_wine()) {
    EXPECT_TRUE(renamed) << "Windows renamed a folder held open";
    EXPECT_TRUE(opened.remove("Emberwake_Data").complete());
    EXPECT_TRUE(opened.remove("Emberwake.exe").complete());
    EXPECT_TRUE(opened.remove_itself());
    EXPECT_FALSE(path_exists(fixture.tree));
    return;
  }
#endif
  ASSERT_FALSE(renamed) << renamed.message();
  // From here the old path leads to the user's folder, while the opened folder is at "moved".
  lk::test::make_symbolic_link("outside", fixture.tree);
#ifdef _WIN32
  const std::string refusal = "the folder is no longer at its path: " + text::path_to_utf8(fixture.tree);
  for (const char* entry : {"Emberwake_Data", "Emberwake.exe"}) {
    const TreeRemoval removal = opened.remove(entry);
    ASSERT_EQ(removal.failures.size(), 1U) << entry;
    EXPECT_EQ(removal.failures.front().error.message(), refusal) << entry;
  }
  ASSERT_FALSE(opened.entry_names());
  EXPECT_EQ(opened.entry_names().error().message(), refusal);
  EXPECT_EQ(read_text(moved / "Emberwake.exe"), "game");
#else
  EXPECT_TRUE(opened.remove("Emberwake_Data").complete());
  EXPECT_TRUE(opened.remove("Emberwake.exe").complete());
  EXPECT_TRUE(opened.entry_names().value().empty());
  // Empty at its new place, so the removals reached the opened folder and not the one its old path
  // leads to.
  EXPECT_TRUE(fs::is_empty(moved));
#endif
  // The name is another entry's by now: neither goes.
  EXPECT_FALSE(opened.remove_itself());
  EXPECT_TRUE(is_symbolic_link(fixture.tree) || path_exists(fixture.tree));
  EXPECT_TRUE(path_exists(moved));
  EXPECT_EQ(read_text(fixture.outside / "Emberwake.exe"), "user's copy");
  EXPECT_TRUE(fixture.outside_kept());
}

}  // namespace
}  // namespace lk::platform
