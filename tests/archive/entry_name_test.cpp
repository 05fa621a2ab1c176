/*
 * Pins down how a name stored in an archive becomes a path on disk. safe_entry_components either
 * splits the name into components or fails with a reason, and two tables hold names for each
 * result. path_below joins components under a root, and names_folder tells folder entries by their
 * trailing separator.
 */
#include "archive/entry_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lk::archive {
namespace {

struct SafeCase {
  std::string name;
  std::vector<std::string> components;
};

// Several names are near misses of a refusal. "COM10", "LPT" and "my nul.txt" resemble device
// names, while "a..b.txt" and "...x" hold dots that neither form a ".." component nor end one.
TEST(EntryName, SafeNamesSplitOnBothSeparatorsAndCollapseEmptyParts) {
  const SafeCase cases[] = {
      {"Game/Game.exe", {"Game", "Game.exe"}},
      {"Game\\Data\\level1", {"Game", "Data", "level1"}},
      {"Game/", {"Game"}},
      {"a//b/./c", {"a", "b", "c"}},
      {"./a", {"a"}},
      {"a\\/b", {"a", "b"}},
      {".hidden", {".hidden"}},
      {"a..b.txt", {"a..b.txt"}},
      {"...x", {"...x"}},
      {"caf\u00e9/\u2554.txt", {"caf\u00e9", "\u2554.txt"}},
      {"CONSOLE.txt", {"CONSOLE.txt"}},
      {"COM10", {"COM10"}},
      {"LPT", {"LPT"}},
      {"my nul.txt", {"my nul.txt"}},
      {" leading space", {" leading space"}},
  };
  for (const SafeCase& c : cases) {
    Result<std::vector<std::string>> components = safe_entry_components(c.name);
    // Stops the test on a failure, since the components below exist only in a successful result.
    ASSERT_TRUE(components) << c.name << ": " << components.error().message();
    EXPECT_EQ(*components, c.components) << c.name;
  }
}

struct UnsafeCase {
  std::string name;
  std::string why;
};

// Some names break more than one rule, and the table fixes which reason is reported. "C:/x.txt" is
// refused for its drive letter and not for the ":", ".." for being that component and not for its
// final dot, and "/" as absolute and not as naming no file.
TEST(EntryName, UnsafeNamesAreRefusedWithTheReason) {
  const UnsafeCase cases[] = {
      {"", "empty"},
      {"/etc/passwd", "absolute"},
      {"\\Windows\\System32", "absolute"},
      {"\\\\server\\share\\x", "absolute"},
      {"//server/share/x", "absolute"},
      {"C:/x.txt", "holds a drive letter"},
      {"c:x.txt", "holds a drive letter"},
      {"C:\\x.txt", "holds a drive letter"},
      {"file.txt:stream", "holds \":\""},
      {"a/b:c", "holds \":\""},
      {"../outside.txt", "holds a \"..\" component"},
      {"..\\outside.txt", "holds a \"..\" component"},
      {"a/../../x", "holds a \"..\" component"},
      {"sub/../x.dll", "holds a \"..\" component"},
      {"..", "holds a \"..\" component"},
      {std::string("a\0b", 3), "holds a control character"},
      {"a\nb", "holds a control character"},
      {"a\x1f", "holds a control character"},
      {"del\x7f", "holds a control character"},
      {"bad\xff\xfe", "not valid UTF-8"},
      {"over\xc0\xaflong", "not valid UTF-8"},
      {"surrogate\xed\xa0\x80", "not valid UTF-8"},
      {"cut\xe2\x94", "not valid UTF-8"},
      {"dir./file", "a component ends with a dot or a space"},
      {"file.", "a component ends with a dot or a space"},
      {"file ", "a component ends with a dot or a space"},
      {"dir /file", "a component ends with a dot or a space"},
      {"...", "a component ends with a dot or a space"},
      {"CON", "names a device"},
      {"con.txt", "names a device"},
      {"sub/NUL", "names a device"},
      {"Aux.tar.gz", "names a device"},
      {"prn .log", "names a device"},
      {"COM1", "names a device"},
      {"lpt9.dat", "names a device"},
      {"COM\u00b9", "names a device"},
      {"CONIN$", "names a device"},
      {"/", "absolute"},
      {".", "names no file"},
      {"./", "names no file"},
  };
  for (const UnsafeCase& c : cases) {
    Result<std::vector<std::string>> components = safe_entry_components(c.name);
    ASSERT_FALSE(components) << c.name;
    const std::string& message = components.error().message();
    // rfind with position 0 can match only at the start, so this is a prefix test. The " (" after
    // the reason makes sure the reason is complete and that the quoted name follows.
    EXPECT_EQ(message.rfind("unsafe entry name: " + c.why + " (", 0), 0u) << c.name << " -> " << message;
  }
}

TEST(EntryName, ControlCharactersAreShownEscapedInTheError) {
  // The length is given because a string made from the bare literal would stop at the NUL and hold
  // just "a".
  Result<std::vector<std::string>> components = safe_entry_components(std::string("a\0b\n", 4));
  ASSERT_FALSE(components);
  EXPECT_EQ(components.error().message(), "unsafe entry name: holds a control character (a\\x00b\\x0a)");
}

TEST(EntryName, FoldersEndWithEitherSeparator) {
  EXPECT_TRUE(names_folder("Game/"));
  EXPECT_TRUE(names_folder("Game\\"));
  EXPECT_FALSE(names_folder("Game"));
  // An empty name has no last character to look at and counts as no folder.
  EXPECT_FALSE(names_folder(""));
}

TEST(EntryName, PathBelowJoinsUnderTheRoot) {
  // The expected path comes from a u8 literal, so it is read as UTF-8 whatever the system's code
  // page is.
  EXPECT_EQ(path_below("/install", {"Game", "caf\u00e9.txt"}),
            std::filesystem::path(u8"/install/Game/caf\u00e9.txt"));
}

}  // namespace
}  // namespace lk::archive
