/*
 * Asks real_path() for paths through a link, past it and into names that do not exist, and
 * compares each answer with the folder behind the link. resolve_existing_path() is the strict
 * counterpart: it answers a missing path with an empty optional, where real_path() keeps the
 * missing names.
 */
#include "platform/real_path.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/links.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

// A link on the way is resolved, ".." after it climbs in the folder it
// points to, and a missing rest is added as written.
TEST(RealPathTest, LinksOnTheWayAreResolvedAndTheMissingRestKept) {
  lk::test::TempDir temp;
  // The temp folder may itself lie behind a link, and the expected answers must not contain one.
  const fs::path real = fs::canonical(temp.path());
  fs::create_directories(real / "disk2" / "Games" / "Emberwake");
  std::ofstream(real / "disk2" / "Games" / "file.txt") << "x";
  lk::test::make_symbolic_link(fs::path("disk2") / "Games", real / "Games");
  const fs::path games = real / "disk2" / "Games";
  struct Case {
    const char* name;
    fs::path asked;
    fs::path answer;
  };
  const Case cases[] = {
      {"a plain folder", games / "Emberwake", games / "Emberwake"},
      {"the link itself", real / "Games", games},
      {"through the link", real / "Games" / "Emberwake", games / "Emberwake"},
      {"a trailing separator",
       fs::path((real / "Games" / "Emberwake").native() + fs::path::preferred_separator),
       games / "Emberwake"},
      {"'..' after the link", real / "Games" / "Emberwake" / "..", games},
      {"a missing rest", real / "Games" / "New" / "Deeper", games / "New" / "Deeper"},
      {"a missing rest that climbs", real / "Games" / "New" / ".." / "Other", games / "Other"},
      {"below a file", real / "Games" / "file.txt" / "x", games / "file.txt" / "x"},
  };
  for (const Case& row : cases) {
    Result<fs::path> resolved = real_path(row.asked);
    ASSERT_TRUE(resolved) << row.name << ": " << resolved.error().message();
    // Paths compare by their names, not by the folder they reach, so an answer still spelled
    // through "Games" fails although it leads to the same place.
    EXPECT_EQ(*resolved, row.answer) << row.name;
  }
}

TEST(RealPathTest, NothingThereIsNone) {
  lk::test::TempDir temp;
  Result<std::optional<fs::path>> missing = resolve_existing_path(fs::canonical(temp.path()) / "missing");
  ASSERT_TRUE(missing) << missing.error().message();
  // Missing is a success without a value, so a caller can tell it from a lookup that failed.
  EXPECT_FALSE(*missing);
}

}  // namespace
}  // namespace lk::platform
