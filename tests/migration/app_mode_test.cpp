#include "migration/app_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "migration_test_home.h"
#include "platform/system_tools.h"

namespace lk::migration {
namespace {

constexpr const char* kLauncherKey = "HKLM\\SOFTWARE\\Vantor\\Launcher";

void set_registry_mode(const std::string& key, const std::string& data) {
  const Result<platform::SystemToolOutput> added =
      platform::run_system_tool("reg", {"add", key, "/v", "Mode", "/t", "REG_SZ", "/d", data, "/f"});
  ASSERT_TRUE(added);
  ASSERT_EQ(added->exit_code, 0) << added->standard_error;
}

// The new launcher's own file name carries the system's suffix.
#ifdef _WIN32
#define LK_PROGRAM_SUFFIX ".exe"
#else
#define LK_PROGRAM_SUFFIX ""
#endif

struct NameCase {
  const char* name;
  AppMode expected;
};

// The registry says "dev" under the base key, so every name that asks it
// gives dev, and every other rule shows as live or review.
class ModeFromExeName : public ::testing::TestWithParam<NameCase> {
 protected:
  testing::MigrationTestHome m_home;
};

// The value is written before the name is judged. A review or live answer therefore cannot have
// come from the registry.
TEST_P(ModeFromExeName, FollowsTheNameRulesInOrder) {
  set_registry_mode(kLauncherKey, "dev");
  EXPECT_EQ(mode_from_exe_name(GetParam().name), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ModeFromExeName,
    ::testing::Values(NameCase{"LKLauncher_review", AppMode::review},
                      NameCase{"lklauncher_REVIEW", AppMode::review},
                      NameCase{"Old_Review_Launcher", AppMode::review},
                      NameCase{"LKLauncher_Dev", AppMode::dev},
                      // Both: "_dev" decides first.
                      NameCase{"lklauncher_review_dev", AppMode::dev},
                      // No "_": live without a question.
                      NameCase{"LKLauncherOld", AppMode::live}, NameCase{"lklauncher2", AppMode::live},
                      // The names of this program and of the new launcher ask the registry.
                      NameCase{"shiftover", AppMode::dev}, NameCase{"SHIFTOVER", AppMode::dev},
                      NameCase{"lklauncher" LK_PROGRAM_SUFFIX, AppMode::dev},
                      NameCase{"LKLauncher" LK_PROGRAM_SUFFIX, AppMode::dev},
                      // A "_" other than in "_dev" or "_review", another name, no name.
                      NameCase{"lklauncher_beta", AppMode::dev}, NameCase{"Emberwake", AppMode::dev},
                      NameCase{"", AppMode::dev}, NameCase{"lkl\xff_review", AppMode::dev}));

// An empty expected value means that the output names no mode, which is different from live: the
// caller can then look elsewhere.
struct RegOutputCase {
  const char* label;
  const char* output;
  std::optional<AppMode> expected;
};

class ModeFromRegOutput : public ::testing::TestWithParam<RegOutputCase> {};

TEST_P(ModeFromRegOutput, ReadsTheFirstModeLine) {
  EXPECT_EQ(mode_from_reg_query_output(GetParam().output), GetParam().expected) << GetParam().label;
}

// The first line whose name begins with Mode decides, even when its data is unknown, so "other"
// hides the dev on the next line. The data must be one known word as a whole: "live review" gives
// nothing. The name is matched by case, the data is not.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ModeFromRegOutput,
    ::testing::Values(
        RegOutputCase{
            "as reg writes it",
            "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Vantor\\Launcher\r\n    Mode    REG_SZ    review\r\n\r\n",
            AppMode::review},
        RegOutputCase{"any letter case", "    Mode    REG_SZ    DeV\r\n", AppMode::dev},
        RegOutputCase{"tabs and blanks", "\tMode\tREG_SZ \t live \r\n", AppMode::live},
        RegOutputCase{"two words of data", "    Mode    REG_SZ    live review\r\n", std::nullopt},
        RegOutputCase{"no data", "    Mode    REG_SZ\r\n", std::nullopt},
        RegOutputCase{"only the first Mode line counts",
                      "    Mode    REG_SZ    other\r\n    Mode    REG_SZ    dev\r\n", std::nullopt},
        RegOutputCase{"the name is case-sensitive", "    mode    REG_SZ    dev\r\n", std::nullopt},
        RegOutputCase{"a longer name that begins with Mode", "    ModeOld    REG_SZ    review\r\n",
                      AppMode::review},
        RegOutputCase{"invalid UTF-8 is replaced", "    Mode    REG_SZ    dev\xff\r\n", std::nullopt},
        RegOutputCase{"nothing", "", std::nullopt}));

class ProbeRegistryMode : public ::testing::Test {
 protected:
  testing::MigrationTestHome m_home;
};

// Nothing is written first, so this also relies on the test home starting without a Mode value.
TEST_F(ProbeRegistryMode, IsLiveWithoutAnyValue) {
  EXPECT_EQ(probe_registry_mode(), AppMode::live);
}

// The values build up to show the order: base key, then review, then dev. With dev alone the
// answer is dev; once review is stored too, it wins.
TEST_F(ProbeRegistryMode, TakesTheFirstKeyThatNamesAnEdition) {
  set_registry_mode(std::string(kLauncherKey) + "\\dev", "dev");
  EXPECT_EQ(probe_registry_mode(), AppMode::dev);
  set_registry_mode(std::string(kLauncherKey) + "\\review", "REVIEW");
  EXPECT_EQ(probe_registry_mode(), AppMode::review);
  // A base value that names no edition passes on to the sub-keys.
  set_registry_mode(kLauncherKey, "two words");
  EXPECT_EQ(probe_registry_mode(), AppMode::review);
  // A base value that does name a mode, in any letter case, ends the search before the sub-keys,
  // which still hold review and dev.
  set_registry_mode(kLauncherKey, "Live");
  EXPECT_EQ(probe_registry_mode(), AppMode::live);
}

TEST_F(ProbeRegistryMode, IsLiveAtOnceWhenRegCannotStart) {
  set_registry_mode(std::string(kLauncherKey) + "\\review", "review");
  // The stored review value stays in place, so live can only come from the tool failing to start.
  // Making it startable again brings review back and proves the value was there.
  platform::set_system_tool_startable_for_testing("reg", false);
  EXPECT_EQ(probe_registry_mode(), AppMode::live);
  platform::set_system_tool_startable_for_testing("reg", true);
  EXPECT_EQ(probe_registry_mode(), AppMode::review);
}

}  // namespace
}  // namespace lk::migration
