#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/tree_removal.h"
#include "support/folder_link.h"
#include "support/temp_dir.h"
#include "text/path_text.h"
#include "text_files.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using lk::testing::read_text;
using lk::testing::write_text;

// A game folder beside a folder of the user's.
struct Folders {
  lk::test::TempDir temp;
  fs::path game = temp.path() / "Emberwake";
  fs::path docs = temp.path() / "Docs";

  Folders() {
    write_text(game / "Emberwake.exe", "game");
    write_text(game / "Emberwake_Data" / "level0", "level");
    write_text(docs / "notes.txt", "mine");
    write_text(docs / "Emberwake_Data" / "level0", "my level");
  }

  RemovalFolder open() const {
    Result<std::optional<RemovalFolder>> opened = RemovalFolder::open(game);
    if (!opened || !*opened) throw std::runtime_error("the game folder did not open");
    return std::move(**opened);
  }

  void expect_docs() const {
    EXPECT_EQ(read_text(docs / "notes.txt"), "mine");
    EXPECT_EQ(read_text(docs / "Emberwake_Data" / "level0"), "my level");
  }
};

TEST(RemovalFolderTest, ListsAndRemovesEntriesAndThenItself) {
  Folders folders;
  RemovalFolder opened = folders.open();
  std::vector<fs::path> names = opened.entry_names().value();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<fs::path>{"Emberwake.exe", "Emberwake_Data"}));
  for (const char* entry :
       {"Emberwake_Data/level0", "Emberwake_Data/", "Emberwake.exe", "none", "none/deeper"})
    EXPECT_TRUE(opened.remove(entry).complete()) << entry;
  EXPECT_TRUE(opened.entry_names().value().empty());
  EXPECT_TRUE(opened.remove_itself());
  EXPECT_FALSE(path_exists(folders.game));
  folders.expect_docs();
}

// The folder given with a trailing separator is the folder, or the link.
TEST(RemovalFolderTest, RefusesAFolderThatIsALink) {
  Folders folders;
  const fs::path link = folders.temp.path() / "DocsLink";
  lk::test::make_symbolic_link("Docs", link);
  for (const fs::path& given : {link, fs::path(link.native() + fs::path("/").native())}) {
    const Result<std::optional<RemovalFolder>> opened = RemovalFolder::open(given);
    ASSERT_FALSE(opened) << text::path_to_utf8(given);
    EXPECT_EQ(opened.error().message(), "refused to remove through a link: " + text::path_to_utf8(link));
  }
  EXPECT_FALSE(RemovalFolder::open(folders.game / "Emberwake.exe"));
  EXPECT_FALSE(RemovalFolder::open(folders.game / ".."));
  const Result<std::optional<RemovalFolder>> missing = RemovalFolder::open(folders.temp.path() / "none");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  folders.expect_docs();
}

TEST(RemovalFolderTest, KeepsAnEntryReachedThroughALinkAndReportsIt) {
  Folders folders;
  lk::test::make_symbolic_link("../Docs", folders.game / "saves");
  const RemovalFolder opened = folders.open();
  for (const char* entry : {"saves/notes.txt", "saves/Emberwake_Data", "saves/Emberwake_Data/level0"}) {
    const TreeRemoval removal = opened.remove(entry);
    ASSERT_EQ(removal.failures.size(), 1U) << entry;
    EXPECT_EQ(removal.failures.front().path, folders.game / entry);
    EXPECT_EQ(removal.failures.front().error.message(),
              "refused to remove through a link: " + text::path_to_utf8(folders.game / "saves"));
  }
  folders.expect_docs();
}

TEST(RemovalFolderTest, RefusesNamesOutsideTheFolder) {
  Folders folders;
  const RemovalFolder opened = folders.open();
  for (const fs::path& entry :
       {fs::path(".."), fs::path("../Docs/notes.txt"), fs::path("Emberwake_Data/../.."),
        folders.docs / "notes.txt", fs::path(), fs::path(".")}) {
    const TreeRemoval removal = opened.remove(entry);
    ASSERT_EQ(removal.failures.size(), 1U) << text::path_to_utf8(entry);
    EXPECT_EQ(removal.failures.front().error.message(),
              "refused to remove an entry outside the folder: " + text::path_to_utf8(entry));
  }
  EXPECT_EQ(read_text(folders.game / "Emberwake.exe"), "game");
  folders.expect_docs();
}

// The folder is the one opened, whatever its path names later: on Linux the
// path may be given to a link to the user's folder meanwhile, and the
// removal stays in the opened folder; Windows refuses to rename a folder
// held open.
TEST(RemovalFolderTest, RemovesFromTheFolderOpenedNotFromItsPath) {
  Folders folders;
  RemovalFolder opened = folders.open();
  const fs::path moved = folders.temp.path() / "moved";
  std::error_code renamed;
  fs::rename(folders.game, moved, renamed);
#ifdef _WIN32
  ASSERT_TRUE(renamed) << "Windows renamed a folder held open";
#else
  ASSERT_FALSE(renamed) << renamed.message();
  lk::test::make_symbolic_link("Docs", folders.game);
#endif
  EXPECT_TRUE(opened.remove("Emberwake_Data").complete());
  EXPECT_TRUE(opened.remove("Emberwake.exe").complete());
  EXPECT_TRUE(opened.entry_names().value().empty());
#ifdef _WIN32
  EXPECT_TRUE(opened.remove_itself());
  EXPECT_FALSE(path_exists(folders.game));
#else
  // The name is the link's by now: neither goes.
  EXPECT_FALSE(opened.remove_itself());
  EXPECT_TRUE(is_symbolic_link(folders.game));
  EXPECT_TRUE(fs::is_empty(moved));
#endif
  folders.expect_docs();
}

}  // namespace
}  // namespace lk::platform
