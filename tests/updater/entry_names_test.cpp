/*
 * Checks two readers of zip entry names against one table. Both must agree on which names are
 * refused, but they report it differently: the staging one has separate messages for separate
 * faults, the in-place one a single message that quotes the name. Names accepted for staging come
 * back as components, with backslashes treated as separators and a leading ./ dropped.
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

// A .. is refused whether or not it leaves the root, but with different texts: a/../b.txt just
// returns to the root, while a/../../b.txt goes one level above it.
TEST(EntryNamesTest, StageAndInPlaceRules) {
  struct Case {
    // A std::string rather than a C string, so that the row with a NUL inside keeps all three
    // characters.
    std::string name;
    const char* stage;  // selfrenew's outcome; a prefix for the check's own texts
    bool in_place_accepted;
  } cases[] = {
      {"a.txt", "a.txt", true},
      {"./a.txt", "a.txt", true},
      {"bin/app.exe", "bin/app.exe", true},
      {"bin\\app.exe", "bin/app.exe", true},
      {"../evil.txt", "error zip entry rejected", false},
      {"..\\evil.txt", "error zip entry rejected", false},
      {"a/../b.txt", "error zip path traversal detected", false},
      {"sub/../x.dll", "error zip path traversal detected", false},
      {"a/../../b.txt", "error zip entry rejected", false},
      {"/abs.txt", "error zip entry rejected", false},
      {"\\abs.txt", "error zip entry rejected", false},
      {"C:\\x.dll", "error zip entry rejected", false},
      {"c:x.dll", "error zip entry rejected", false},
      {std::string("a\0b", 3), "error zip entry rejected", false},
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
      EXPECT_EQ(in_place.error().message(), "unsafe zip entry rejected: " + c.name);
    }
  }
}

}  // namespace
}  // namespace lk::updater
