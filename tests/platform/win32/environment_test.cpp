/*
 * Checks setting, reading and removing environment variables on Windows, both through the platform
 * functions and through the C runtime. The tests that set a variable share one name and unset it
 * at their end, so they do not rely on running in order.
 */
#include "platform/environment.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace lk::platform {
namespace {

constexpr const char* kName = "LK_PLATFORM_TEST_VARIABLE";

TEST(EnvironmentTest, SetReadAndUnset) {
  // An empty value must still read as Set, and blanks around a value must survive.
  for (const std::string value : {"review", "", "  dev ", "\xEB\x93\x9C"}) {
    ASSERT_TRUE(set_environment(kName, value));
    const EnvironmentValue read = read_environment(kName);
    EXPECT_EQ(read.status, EnvironmentStatus::Set) << value;
    EXPECT_EQ(read.bytes, value);
    EXPECT_EQ(environment_text(kName), value);
  }
  ASSERT_TRUE(unset_environment(kName));
  EXPECT_EQ(read_environment(kName).status, EnvironmentStatus::NotSet);
  EXPECT_EQ(environment_text(kName), std::nullopt);
  // Removing a variable that is already gone counts as success.
  EXPECT_TRUE(unset_environment(kName));
}

TEST(EnvironmentTest, TheCRuntimeSeesTheSameValues) {
  ASSERT_TRUE(set_environment(kName, "both"));
  // The C runtime keeps its own copy of the environment, so a change made only through the Win32
  // call would not reach getenv.
  ASSERT_NE(std::getenv(kName), nullptr);
  EXPECT_STREQ(std::getenv(kName), "both");
  ASSERT_TRUE(unset_environment(kName));
  EXPECT_EQ(std::getenv(kName), nullptr);
}

TEST(EnvironmentTest, NamesAreTheSameInAnyLetterCase) {
  ASSERT_TRUE(set_environment(kName, "upper"));
  EXPECT_EQ(environment_text("lk_platform_test_variable"), "upper");
  ASSERT_TRUE(unset_environment("Lk_Platform_Test_Variable"));
  EXPECT_EQ(read_environment(kName).status, EnvironmentStatus::NotSet);
}

TEST(EnvironmentTest, RefusesAnEmptyNameOrOneWithAnEqualsSign) {
  for (const char* name : {"BAD=NAME", ""}) {
    const Result<void> result = set_environment(name, "x");
    ASSERT_FALSE(result) << name;
    // Compares only the tail from the last parenthesis, since the text before it comes in other
    // words; 87 is ERROR_INVALID_PARAMETER.
    EXPECT_EQ(result.error().message().substr(result.error().message().rfind('(')), "(os error 87)");
  }
}

}  // namespace
}  // namespace lk::platform
