/*
 * Runs one table of zip entry names through the two checks that split a name into path components.
 * stage_entry_components() tells several kinds of refusal apart, while in_place_entry_components()
 * has one message for them all; on these rows both accept the same names.
 */
#include "updater/entry_names.h"

#include <gtest/gtest.h>

namespace lk::updater {
namespace {

std::string outcome(const Result<std::vector<std::string>>& components) {
  if (!components) return "error " + components.error().message();
  std::string joined;
  for (const std::string& component : *components)
    joined += (joined.empty() ? "" : "/") + component;
  return joined;
}

// Depth decides between two of the stage errors. a/../b.txt goes down to 1 and back to 0, so it
// counts as traversal; a/../../b.txt would reach -1 and is rejected outright. Both slashes
// separate, and a "." part is dropped.
TEST(EntryNamesTest, StageAndInPlaceRules) {
  struct Case {
    // A std::string, because one name holds a zero byte at which a C string would end.
    std::string name;
    const char* stage;  // selfrenew's outcome; a prefix for the check's own texts
    bool in_place_accepted;
    // Defaults to the name itself; the rows with control bytes override it, as those are shown
    // escaped, for example byte 0x7f as \x7f, while the UTF-8 letter stays.
    std::string shown = name;  // the name as the error texts show it
  } cases[] = {
      {"a.txt", "a.txt", true},
      {"./a.txt", "a.txt", true},
      {"bin/app.exe", "bin/app.exe", true},
      {"bin\\app.exe", "bin/app.exe", true},
      {"../evil.txt", "error zip entry rejected: ../evil.txt", false},
      {"..\\evil.txt", "error zip entry rejected: ..\\evil.txt", false},
      {"a/../b.txt", "error zip path traversal detected: a/../b.txt", false},
      {"sub/../x.dll", "error zip path traversal detected: sub/../x.dll", false},
      {"a/../../b.txt", "error zip entry rejected: a/../../b.txt", false},
      {"/abs.txt", "error zip entry rejected: /abs.txt", false},
      {"\\abs.txt", "error zip entry rejected: \\abs.txt", false},
      {"C:\\x.dll", "error zip entry rejected: C:\\x.dll", false},
      {"c:x.dll", "error zip entry rejected: c:x.dll", false},
      {std::string("a\0b", 3), "error zip entry rejected: a\\x00b", false, "a\\x00b"},
      {"a\x7f\x1f\xc3\xa9", "error unsafe entry name", false, "a\\x7f\\x1f\xc3\xa9"},
      {"dir/a:stream", "error unsafe entry name", false},
      {"dir/NUL.txt", "error unsafe entry name", false},
      {"con", "error unsafe entry name", false},
      {"trailing. ", "error unsafe entry name", false},
  };
  for (const Case& c : cases) {
    const std::string stage = outcome(stage_entry_components(c.name));
    EXPECT_TRUE(stage.starts_with(c.stage)) << c.name << ": " << stage;
    const Result<std::vector<std::string>> in_place = in_place_entry_components(c.name);
    EXPECT_EQ(bool(in_place), c.in_place_accepted) << c.name;
    if (!in_place) {
      EXPECT_EQ(in_place.error().message(), "unsafe zip entry rejected: " + c.shown);
    }
  }
}

}  // namespace
}  // namespace lk::updater
