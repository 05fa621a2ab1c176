#include "platform/tree_removal.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/links.h"
#include "support/temp_dir.h"
#include "text_files.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using lk::testing::read_text;
using lk::testing::write_text;

// A game folder beside a folder of the user's, each in the same temp folder.
struct LinkedTree {
  lk::test::TempDir temp;
  fs::path tree = temp.path() / "game";
  fs::path outside = temp.path() / "outside";

  LinkedTree() {
    write_text(tree / "Emberwake.exe", "game");
    write_text(tree / "Emberwake_Data" / "level0", "level");
    write_text(outside / "notes.txt", "mine");
    write_text(outside / "pics" / "cat.png", "cat");
  }
};

TEST(TreeRemovalTest, RemovesAWholeTreeWithReadOnlyFiles) {
  LinkedTree fixture;
  write_text(fixture.tree / "a" / "b" / "c" / "deep.txt", "deep");
  fs::permissions(fixture.tree / "a" / "b" / "c" / "deep.txt", fs::perms::owner_read);
  const TreeRemoval removal = remove_tree(fixture.tree);
  EXPECT_TRUE(removal.complete());
  EXPECT_TRUE(removal.outcome());
  EXPECT_FALSE(path_exists(fixture.tree));
}

TEST(TreeRemovalTest, AMissingRootIsNothingToDo) {
  lk::test::TempDir temp;
  EXPECT_TRUE(remove_tree(temp.path() / "none").complete());
  EXPECT_TRUE(remove_tree(temp.path() / "none" / "deeper").complete());
}

TEST(TreeRemovalTest, RemovesAFileRoot) {
  lk::test::TempDir temp;
  write_text(temp.path() / "file", "x");
  EXPECT_TRUE(remove_tree(temp.path() / "file").complete());
  EXPECT_FALSE(path_exists(temp.path() / "file"));
}

// A link anywhere in the tree, or the tree itself as a link, goes as a link:
// what it points to keeps every file.
TEST(TreeRemovalTest, NeverFollowsALinkOutOfTheTree) {
  struct Case {
    const char* link;    // inside the tree, or "" for the tree itself
    const char* target;  // relative to the link's folder
  };
  for (const Case& row : {Case{"Emberwake_Data/saves", "../../outside"}, Case{"resources", "../outside"},
                          Case{"", "outside"}}) {
    LinkedTree fixture;
    fs::path link = fixture.tree / row.link;
    if (std::string(row.link).empty()) {
      fs::rename(fixture.tree, fixture.temp.path() / "real-game");
      link = fixture.tree;
    }
    lk::test::make_symbolic_link(row.target, link);
    ASSERT_EQ(read_text(link / "notes.txt"), "mine") << row.link;

    const TreeRemoval removal = remove_tree(fixture.tree);

    EXPECT_EQ(read_text(fixture.outside / "notes.txt"), "mine") << row.link;
    EXPECT_EQ(read_text(fixture.outside / "pics" / "cat.png"), "cat") << row.link;
#ifdef _WIN32
    // Wine removes a folder link only by removing what it points to, which
    // it refuses for a folder that holds something: the link stays, and is
    // reported.
    if (!removal.complete()) {
      ASSERT_EQ(removal.failures.size(), 1U) << row.link;
      EXPECT_EQ(removal.failures.front().path, link);
      continue;
    }
#endif
    EXPECT_TRUE(removal.complete()) << row.link;
    EXPECT_FALSE(path_exists(fixture.tree)) << row.link;
  }
}

TEST(TreeRemovalTest, AFileLinkGoesAndItsTargetStays) {
  LinkedTree fixture;
  lk::test::make_symbolic_link("../outside/notes.txt", fixture.tree / "notes-link.txt");
  if (!is_symbolic_link(fixture.tree / "notes-link.txt"))
    GTEST_SKIP() << "this system shows a link to a file as the file itself (wine does for the host's links)";
  const TreeRemoval removal = remove_tree(fixture.tree);
  EXPECT_TRUE(removal.complete());
  EXPECT_FALSE(path_exists(fixture.tree));
  EXPECT_EQ(read_text(fixture.outside / "notes.txt"), "mine");
}

}  // namespace
}  // namespace lk::platform
