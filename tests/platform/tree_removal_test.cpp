#include "platform/tree_removal.h"

#include <cstdint>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linked_tree.h"
#include "platform/files.h"
#include "platform/tree_removal_rules.h"
#include "support/folder_link.h"
#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using lk::testing::LinkedTree;
using lk::testing::read_text;
using lk::testing::write_text;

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

// A link anywhere in the tree, or the tree itself as a link (also named with
// a trailing separator, which must not lead through it), goes as a link:
// what it points to keeps every file.
TEST(TreeRemovalTest, NeverFollowsALinkOutOfTheTree) {
  struct Case {
    const char* link;    // inside the tree, or "" for the tree itself
    const char* target;  // relative to the link's folder
    const char* suffix;  // after the tree's path as remove_tree() gets it
  };
  for (const Case& row :
       {Case{"Emberwake_Data/saves", "../../outside", ""}, Case{"resources", "../outside", ""},
        Case{"", "outside", ""}, Case{"", "outside", "/"}, Case{"", "outside", "//"}}) {
    LinkedTree fixture;
    fs::path link = fixture.tree / row.link;
    if (std::string(row.link).empty()) {
      fs::rename(fixture.tree, fixture.temp.path() / "real-game");
      link = fixture.tree;
    }
    lk::test::make_symbolic_link(row.target, link);
    ASSERT_EQ(read_text(link / "notes.txt"), "mine") << row.link;

    const TreeRemoval removal = remove_tree(fixture.tree.native() + fs::path(row.suffix).native());

    EXPECT_EQ(read_text(fixture.outside / "notes.txt"), "mine") << row.link << row.suffix;
    EXPECT_EQ(read_text(fixture.outside / "pics" / "cat.png"), "cat") << row.link << row.suffix;
#ifdef _WIN32
    // The links here are the host's (wine makes none itself), which wine
    // opens as what they point to even when asked for the link itself: it
    // would remove them only with their target. Each stays, and is reported.
    ASSERT_EQ(removal.failures.size(), 1U) << row.link << row.suffix;
    EXPECT_EQ(removal.failures.front().path, link);
    EXPECT_EQ(removal.failures.front().error.message(),
              "the link cannot be removed without what it points to");
    EXPECT_TRUE(is_symbolic_link(link) || path_exists(link));
    EXPECT_FALSE(path_exists(fixture.tree / "Emberwake.exe")) << row.link << row.suffix;
#else
    EXPECT_TRUE(removal.complete()) << row.link << row.suffix;
    EXPECT_FALSE(path_exists(fixture.tree)) << row.link << row.suffix;
    EXPECT_FALSE(is_symbolic_link(fixture.tree)) << row.link << row.suffix;
#endif
  }
}

// "." and ".." name another folder than the one the path seems to end in:
// such a root is refused, and nothing goes.
TEST(TreeRemovalTest, RefusesARootNamedByDots) {
  for (const char* last : {".", ".."}) {
    LinkedTree fixture;
    const fs::path root = fixture.tree / "Emberwake_Data" / last;
    const TreeRemoval removal = remove_tree(root);
    ASSERT_EQ(removal.failures.size(), 1U) << last;
    EXPECT_EQ(removal.failures.front().error.message(),
              "refused to remove a folder not named by its own name: " + text::path_to_utf8(root));
    EXPECT_EQ(read_text(fixture.tree / "Emberwake_Data" / "level0"), "level") << last;
    EXPECT_EQ(read_text(fixture.tree / "Emberwake.exe"), "game") << last;
  }
}

// A tree deeper than MAX_PATH (260 characters on Windows) is removed whole,
// not taken for missing.
TEST(TreeRemovalTest, RemovesATreeDeeperThanTheShortPathLimit) {
  LinkedTree fixture;
  fs::path deep = fixture.tree;
  for (int level = 0; level < 12; ++level)
    deep /= std::string(30, static_cast<char>('a' + level));
  write_text(deep / "deep.txt", "deep");
  ASSERT_GT(text::path_to_utf8(deep).size(), 400U);
  ASSERT_EQ(read_text(deep / "deep.txt"), "deep");
  for (const fs::path& root : {fixture.tree / std::string(30, 'a'), fixture.tree}) {
    const TreeRemoval removal = remove_tree(root);
    EXPECT_TRUE(removal.complete()) << (removal.failures.empty() ? ""
                                                                 : removal.failures.front().error.message());
    EXPECT_FALSE(path_exists(root));
  }
  EXPECT_EQ(read_text(fixture.outside / "notes.txt"), "mine");
}

// Only a name surrogate is a link; other reparse points are the entry itself.
TEST(TreeRemovalTest, TellsLinksApartByTheirReparseTag) {
  constexpr std::uint32_t kFolder = 0x10;
  constexpr std::uint32_t kReparsePoint = 0x400;
  struct Case {
    const char* name;
    std::uint32_t attributes;
    std::uint32_t tag;
    bool link;
  };
  for (const Case& row :
       {Case{"symbolic link", kReparsePoint, 0xA000000C, true},
        Case{"junction or volume mount point", kFolder | kReparsePoint, 0xA0000003, true},
        Case{"unix socket or link of wsl", kReparsePoint, 0xA000001D, true},
        Case{"tag not given", kFolder | kReparsePoint, 0, true},
        Case{"cloud placeholder folder", kFolder | kReparsePoint, 0x9000701A, false},
        Case{"cloud file", kReparsePoint, 0x9000001A, false},
        Case{"deduplicated file", kReparsePoint, 0x80000013, false}, Case{"plain folder", kFolder, 0, false},
        Case{"plain file, stale tag", 0x20, 0xA000000C, false}})
    EXPECT_EQ(is_link_entry(row.attributes, row.tag), row.link) << row.name;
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
