// The tasklist command lines and the reading of what tasklist prints, on
// every system: the real tasklist runs only on Windows (wine has a stub),
// so recorded Windows output stands for it.
#include <gtest/gtest.h>

#include <string>

#include "platform/fixture.h"
#include "process/game_process.h"

namespace lk {
namespace {

// The filter is one argument although it contains spaces. /FO CSV asks for quoted fields and /NH
// leaves out the header line.
TEST(TasklistArgumentsTest, FilterByImageAndByProcessId) {
  EXPECT_EQ(tasklist_image_arguments("Emberwake.exe"),
            (std::vector<std::string>{"/FI", "IMAGENAME eq Emberwake.exe", "/FO", "CSV", "/NH"}));
  EXPECT_EQ(tasklist_pid_arguments(4242),
            (std::vector<std::string>{"/FI", "PID eq 4242", "/FO", "CSV", "/NH"}));
}

// One printed output with the answers of both readers. They are independent: a row can list the
// image under another id, or the id under another image.
struct OutputCase {
  std::string output;
  bool lists_image;  // "Emberwake.exe"
  bool lists_pid;    // 4242
};

// Image names match in any letter case. The id is taken from the second field, without its
// surrounding spaces, and compared whole: " 4242 " matches 4242 but "42420" does not. A last line
// without a line break is read too.
TEST(TasklistOutputTest, ReadsTheCsvLines) {
  const OutputCase cases[] = {
      {"\"Emberwake.exe\",\"4242\",\"Console\",\"1\",\"12,345 K\"\r\n", true, true},
      {"\"EMBERWAKE.EXE\",\"77\",\"Console\",\"1\",\"1 K\"\r\n", true, false},
      {"\"other.exe\",\" 4242 \",\"Console\",\"1\",\"1 K\"", false, true},
      {"INFO: No tasks are running which match the specified criteria.\r\n", false, false},
      {"\"Emberwake.exe\",\"42420\",\"Console\"\r\n", true, false},
      {"4242\r\n", false, false},  // no second field
  };
  for (const OutputCase& c : cases) {
    EXPECT_EQ(tasklist_output_lists_image(c.output, "Emberwake.exe"), c.lists_image) << c.output;
    EXPECT_EQ(tasklist_output_lists_pid(c.output, 4242), c.lists_pid) << c.output;
  }
}

TEST(TasklistOutputTest, ReadsRecordedWindowsOutput) {
  const std::string with_header = testing::platform_fixture("tasklist_csv_header.txt");
  // The header line in this recording must not hide the rows after it.
  EXPECT_TRUE(tasklist_output_lists_image(with_header, "lklauncher.exe"));
  EXPECT_TRUE(tasklist_output_lists_pid(with_header, 736));

  const std::string games = testing::platform_fixture("tasklist_csv_no_header.txt");
  EXPECT_TRUE(tasklist_output_lists_image(games, "emberwake.exe"));
  EXPECT_TRUE(tasklist_output_lists_pid(games, 10020));
  // 1002 is the beginning of 10020, so a search for the digits alone would wrongly find it.
  EXPECT_FALSE(tasklist_output_lists_pid(games, 1002));

  const std::string none = testing::platform_fixture("tasklist_no_match.txt");
  EXPECT_FALSE(tasklist_output_lists_image(none, "Emberwake.exe"));
  EXPECT_FALSE(tasklist_output_lists_pid(none, 4812));
}

}  // namespace
}  // namespace lk
