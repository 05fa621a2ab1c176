// The numbered line log of the scripted boxes: appends that race each get a
// number of their own, on the log's own lock (flock on Linux, LockFileEx on
// Windows, both held for the open file, so threads exclude each other too).
#include "platform/message_box/line_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

TEST(LineLog, AppendsAtOnceGetOneNumberEach) {
  constexpr std::size_t kWriters = 16;
  const test::TempDir folder;
  const std::filesystem::path log = folder.path() / "boxes.jsonl";
  ASSERT_TRUE(append_numbered_line(log, "first"));
  std::vector<std::size_t> numbers(kWriters, 0);
  std::vector<std::thread> writers;
  for (std::size_t writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([&, writer] {
      const Result<std::size_t> number = append_numbered_line(log, "line " + std::to_string(writer));
      numbers[writer] = number ? *number : 0;
    });
  }
  for (std::thread& writer : writers)
    writer.join();
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t index = 0; index < kWriters; ++index)
    EXPECT_EQ(numbers[index], index + 1);
  const std::string text = read_file(log).value_or("");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(kWriters + 1));
  EXPECT_EQ(text.substr(0, 6), "first\n");
}

TEST(LineLog, FailsInAMissingFolder) {
  const test::TempDir folder;
  const Result<std::size_t> number = append_numbered_line(folder.path() / "missing" / "boxes.jsonl", "line");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message().rfind("opening ", 0), 0u) << number.error().message();
}

}  // namespace
}  // namespace lk::platform
