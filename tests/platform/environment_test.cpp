/*
 * Checks reading, setting and removing variables in the environment of the running process. The
 * table test looks at each raw value twice: read_environment() gives a status and the bytes,
 * environment_text() gives text only for a value that is set and valid Unicode. The tests that
 * share one variable name first bring it to a known state through ScopedEnvironment.
 */
#include "platform/environment.h"

#include <ostream>

#include <gtest/gtest.h>

#include "scoped_environment.h"

namespace lk::platform {
namespace {

struct ReadCase {
  const char* name;
  std::optional<std::string> raw;
  EnvironmentStatus status;
  std::optional<std::string> text;
};

// Names the row in test names and failure messages.
void PrintTo(const ReadCase& row, std::ostream* out) {
  *out << '"' << row.name << '"';
}

class EnvironmentReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(EnvironmentReadTest, TellsUnsetFromNotUnicode) {
  const ReadCase& row = GetParam();
  lk::testing::ScopedEnvironment environment;
  environment.set("LK_PLATFORM_TEST_VARIABLE", row.raw);

  const EnvironmentValue value = read_environment("LK_PLATFORM_TEST_VARIABLE");
  EXPECT_EQ(value.status, row.status);
  // The bytes are kept even when they are not Unicode. An unset variable gives empty bytes, so
  // bytes alone do not tell it from one set to an empty string.
  EXPECT_EQ(value.bytes, row.raw.value_or(""));
  EXPECT_EQ(environment_text("LK_PLATFORM_TEST_VARIABLE"), row.text);
}

// In the latin1 row, \xE9 announces a three-byte UTF-8 sequence, but the v after it cannot
// continue one. The utf8 row holds one complete three-byte sequence.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentReadTest,
    ::testing::Values(ReadCase{"unset", std::nullopt, EnvironmentStatus::NotSet, std::nullopt},
                      ReadCase{"empty", "", EnvironmentStatus::Set, ""},
                      ReadCase{"blanks kept", "  dev ", EnvironmentStatus::Set, "  dev "},
                      ReadCase{"utf8", "\xEB\x93\x9C", EnvironmentStatus::Set, "\xEB\x93\x9C"},
                      ReadCase{"latin1", "d\xE9v", EnvironmentStatus::NotUnicode, std::nullopt}),
    [](const auto& param_info) {
      std::string name = param_info.param.name;
      // GoogleTest allows only letters, digits and underscores in these names, so "blanks kept"
      // becomes blanks_kept.
      for (char& c : name)
        c = c == ' ' ? '_' : c;
      return name;
    });

TEST(EnvironmentWriteTest, SetThenUnsetIsSeenByReads) {
  lk::testing::ScopedEnvironment environment;
  environment.set("LK_PLATFORM_TEST_VARIABLE", std::nullopt);

  ASSERT_TRUE(set_environment("LK_PLATFORM_TEST_VARIABLE", "review"));
  EXPECT_EQ(environment_text("LK_PLATFORM_TEST_VARIABLE"), "review");
  ASSERT_TRUE(unset_environment("LK_PLATFORM_TEST_VARIABLE"));
  EXPECT_EQ(read_environment("LK_PLATFORM_TEST_VARIABLE").status, EnvironmentStatus::NotSet);
}

TEST(EnvironmentWriteTest, RefusesANameWithAnEqualsSign) {
  const Result<void> result = set_environment("BAD=NAME", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "Invalid argument (os error 22)");
}

}  // namespace
}  // namespace lk::platform
