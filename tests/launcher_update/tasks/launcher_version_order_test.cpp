/*
 * Pins down the order that decides whether a local launcher version is older than a remote one.
 * Tables of text pairs cover semantic version precedence, an added order for build metadata, texts
 * that are no version, and the exact local text 0.0.0.
 */
#include "launcher_update/tasks/launcher_version_order.h"

#include <gtest/gtest.h>

#include <string>

namespace lk {
namespace {

struct OrderRow {
  std::string local;
  std::string remote;
  bool older;
};

TEST(LauncherVersionOrderTest, PrecedenceThenBuildMetadata) {
  // Build metadata counts only when the rest is equal: 2.0.14-rc.1+9 is older than 2.0.14 because
  // the pre-release decides first. No metadata comes before some. Numbers compare by value and
  // then by leading zeros, so +0, +00, +1, +01, +9, +10, +a is the rising order.
  const OrderRow rows[] = {
      {"2.0.14", "2.1.0", true},
      {"2.0.14", "2.0.14", false},
      {"2.1.0", "2.0.14", false},
      {"2.0.9", "2.0.10", true},
      {"2.0.14", "2.0.14-beta", false},
      {"2.0.14-beta", "2.0.14", true},
      {"2.0.14-alpha", "2.0.14-alpha.1", true},
      {"2.0.14-alpha.1", "2.0.14-alpha.beta", true},
      {"2.0.14-2", "2.0.14-10", true},
      {"2.0.14-10", "2.0.14-a", true},
      {"2.0.14", "2.0.14+7", true},
      {"2.0.14+7", "2.0.14", false},
      {"2.0.14+0", "2.0.14+00", true},
      {"2.0.14+00", "2.0.14+1", true},
      {"2.0.14+1", "2.0.14+01", true},
      {"2.0.14+01", "2.0.14+1", false},
      {"2.0.14+9", "2.0.14+10", true},
      {"2.0.14+10", "2.0.14+a", true},
      {"2.0.14+a", "2.0.14+b", true},
      {"2.0.14+a", "2.0.14+a.1", true},
      {"2.0.14+a.1", "2.0.14+a", false},
      {"2.0.14+exp.sha.5114f85", "2.0.14+exp.sha.5114f86", true},
      {"2.0.14-rc.1+9", "2.0.14", true},
      {"18446744073709551614.0.0", "18446744073709551615.0.0", true},
  };
  for (const OrderRow& row : rows)
    EXPECT_EQ(is_launcher_version_older(row.local, row.remote), row.older)
        << row.local << " < " << row.remote;
}

TEST(LauncherVersionOrderTest, TextsThatAreNoVersionNeverAskForAnUpdate) {
  // The long number is one above the largest 64-bit unsigned value, which the table above still
  // accepts. A text that does not parse gives false on either side.
  const std::string not_versions[] = {
      "v2.1.0", " 2.1.0", "2.1.0 ",   "2.1",        "2.1.0.1",   "02.1.0",    "2.01.0",
      "2.1.0-", "2.1.0+", "2.1.0-01", "2.1.0-a..b", "2.1.0+a+b", "2.1.0-a_b", "18446744073709551616.0.0",
      ""};
  for (const std::string& text : not_versions) {
    EXPECT_FALSE(is_launcher_version_older("2.0.14", text)) << text;
    EXPECT_FALSE(is_launcher_version_older(text, "3.0.0")) << text;
  }
  EXPECT_TRUE(is_launcher_version_older("2.0.14", "2.1.0-01a"));  // alphanumeric: leading zero allowed
  EXPECT_TRUE(is_launcher_version_older("2.0.14", "2.0.14+007"));
}

TEST(LauncherVersionOrderTest, ExactlyZeroZeroZeroIsOlderThanAnything) {
  EXPECT_TRUE(is_launcher_version_older("0.0.0", "0.0.0"));
  // The remote text is not even parsed here. The rule needs exactly 0.0.0: with +1 added the usual
  // order applies, and with a leading blank the text is no version.
  EXPECT_TRUE(is_launcher_version_older("0.0.0", "not a version"));
  EXPECT_FALSE(is_launcher_version_older("0.0.0+1", "0.0.0"));
  EXPECT_FALSE(is_launcher_version_older(" 0.0.0", "1.0.0"));
  EXPECT_TRUE(is_launcher_version_older("0.0.0+1", "0.0.1"));
}

}  // namespace
}  // namespace lk
