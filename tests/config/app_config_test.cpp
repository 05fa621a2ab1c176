/*
 * Checks how load_app_config turns environment variables, a roaming folder and server addresses
 * into an AppConfig and creates the data folder on the way. The inputs come in through
 * ConfigSources, so the tests need not touch the process environment. A table covers the rules for
 * mode, sign-in and SDK test mode, and separate tests cover defaults and failures. The last test
 * ties check_mode_is_safe to loading: a refused mode must stop it before a folder is made.
 */
#include "config/app_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

using Environment = std::map<std::string, std::string, std::less<>>;

// Passing no roaming folder reproduces a system where it cannot be resolved.
ConfigSources sources_with(const Environment& environment, std::optional<fs::path> roaming) {
  ConfigSources sources;
  // The map is captured by copy, because the reader is called after this function has returned. An
  // absent name gives nullopt and an empty value gives an empty string; several rules depend on
  // that difference.
  sources.environment = [environment](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
  sources.roaming_app_data = std::move(roaming);
  sources.servers = {"https://cdn.example", "https://www.example", "https://portal.example"};
  return sources;
}

// One environment with the settings expected from it. The name becomes part of the gtest test
// name, so it must be unique and made of letters, digits and underscores.
struct ConfigCase {
  std::string name;
  Environment environment;
  std::string mode;
  bool web_sso;
  bool sdk_test_mode;
  std::string data_subfolder;  // below <roaming>/LKLauncher
};

class LoadAppConfigTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(LoadAppConfigTest, ReadsTheEnvironmentByItsRules) {
  const ConfigCase& c = GetParam();
  test::TempDir roaming;
  Result<AppConfig> config = load_app_config(sources_with(c.environment, roaming.path()));
  ASSERT_TRUE(config) << config.error().chain();
  EXPECT_EQ(config->mode, c.mode);
  EXPECT_EQ(config->web_sso, c.web_sso);
  EXPECT_EQ(config->sdk_test_mode, c.sdk_test_mode);
  // An empty subfolder is handled apart, because joining an empty path would add a trailing
  // separator and the comparison would fail.
  const fs::path expected = c.data_subfolder.empty() ? roaming.path() / "LKLauncher"
                                                     : roaming.path() / "LKLauncher" / c.data_subfolder;
  EXPECT_EQ(config->data_dir, expected);
  // Loading creates the folder as well as naming it.
  EXPECT_TRUE(fs::is_directory(expected));
}

// An unset APP_MODE means live. Live and the empty mode use LKLauncher itself, other modes a
// subfolder spelled exactly as given, so "Live" is a different mode from "live". AUTH_MODE is
// trimmed and compared without case; unset means web, and an unknown word such as "sso" turns web
// sign-in off. SDK_TEST_MODE is off when unset. An unknown or empty value turns it on in dev and
// "Live", while "maybe" leaves it off in review.
INSTANTIATE_TEST_SUITE_P(
    Environments, LoadAppConfigTest,
    testing::Values(
        ConfigCase{"nothing_set", {}, "live", true, false, ""},
        ConfigCase{"dev_unknown_test_mode",
                   {{"APP_MODE", "dev"}, {"SDK_TEST_MODE", "maybe"}},
                   "dev",
                   true,
                   true,
                   "dev"},
        ConfigCase{"dev_unset_test_mode", {{"APP_MODE", "dev"}}, "dev", true, false, "dev"},
        ConfigCase{"review_unknown_test_mode",
                   {{"APP_MODE", "review"}, {"SDK_TEST_MODE", "maybe"}},
                   "review",
                   true,
                   false,
                   "review"},
        ConfigCase{"capital_live_is_not_live",
                   {{"APP_MODE", "Live"}, {"SDK_TEST_MODE", "x"}},
                   "Live",
                   true,
                   true,
                   "Live"},
        ConfigCase{"empty_mode", {{"APP_MODE", ""}}, "", true, false, ""},
        ConfigCase{"native_in_capitals", {{"AUTH_MODE", "  NATIVE "}}, "live", false, false, ""},
        ConfigCase{"unknown_auth_mode_is_native", {{"AUTH_MODE", "sso"}}, "live", false, false, ""},
        ConfigCase{"web_in_capitals", {{"AUTH_MODE", "WEB"}}, "live", true, false, ""},
        ConfigCase{"test_mode_true_padded", {{"SDK_TEST_MODE", " TRUE "}}, "live", true, true, ""},
        ConfigCase{"test_mode_prod", {{"SDK_TEST_MODE", "Prod"}}, "live", true, false, ""},
        ConfigCase{
            "empty_test_mode_dev", {{"APP_MODE", "dev"}, {"SDK_TEST_MODE", ""}}, "dev", true, true, "dev"}),
    [](const testing::TestParamInfo<ConfigCase>& param_info) { return param_info.param.name; });

TEST(LoadAppConfigTest, FillsTheDefaultsAndTheServerAddresses) {
  test::TempDir roaming;
  // An APP_VERSION that is set but empty is kept as it is; the built-in version is used when the
  // variable is absent, as the second load shows.
  Result<AppConfig> config = load_app_config(sources_with({{"APP_VERSION", ""}}, roaming.path()));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->version, "");
  EXPECT_EQ(config->homepage_url, "https://www.example/projects/emberwake");
  EXPECT_EQ(config->launcher_cdn_base, "https://cdn.example/ewake/launcher/");
  EXPECT_EQ(config->game_cdn_base, "https://cdn.example/ewake/game/emberwake/");
  EXPECT_EQ(config->launcher_version_file, "NewLauncherVer.json");

  Result<AppConfig> defaults = load_app_config(sources_with({}, roaming.path()));
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->version, "2.0.14");
}

TEST(LoadAppConfigTest, FailsWithoutARoamingFolder) {
  Result<AppConfig> config = load_app_config(sources_with({}, std::nullopt));
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().message(), "failed to resolve data directory");
}

TEST(LoadAppConfigTest, FailsWithTheSystemTextWhenTheFolderCannotBeMade) {
  test::TempDir roaming;
  // A plain file takes the name of the data folder, so creating LKLauncher/dev beneath it must
  // fail.
  std::ofstream blocker(roaming.path() / "LKLauncher");
  ASSERT_TRUE(blocker);
  blocker.close();
  Result<AppConfig> config = load_app_config(sources_with({{"APP_MODE", "dev"}}, roaming.path()));
  ASSERT_FALSE(config);
  // The system's text is in the top message itself and not just in the chain. The number is left
  // open, since it depends on the platform.
  EXPECT_NE(config.error().message().find("(os error "), std::string::npos) << config.error().message();
}

// The mode becomes a folder name, so separators, dot names, drive colons and control characters
// are refused. Backslash and colon are refused on Linux too, where they would be legal in a name.
TEST(CheckModeIsSafeTest, RefusesModesThatLeaveTheDataFolder) {
  for (const std::string& mode :
       {std::string("."), std::string(".."), std::string("a/b"), std::string("..\\up"), std::string("C:"),
        std::string("tab\there"), std::string("nul\0l", 5), std::string("del\x7f")}) {
    // The length 5 given for the "nul" sample keeps the zero byte and the letter after it; without
    // it the string would end at the zero.
    EXPECT_FALSE(check_mode_is_safe(mode)) << mode;
    test::TempDir roaming;
    Result<AppConfig> config = load_app_config(sources_with({{"APP_MODE", mode}}, roaming.path()));
    ASSERT_FALSE(config) << mode;
    // Not even the parent folder may exist, which shows that the mode is checked before anything
    // is created.
    EXPECT_FALSE(fs::exists(roaming.path() / "LKLauncher")) << mode;
  }
  // Inner spaces, capitals and letters outside ASCII are allowed, and so is the empty mode, which
  // adds no subfolder.
  for (std::string_view mode : {"", "live", "review", "dev", "Live", "my mode", "\u00e9t\u00e9"}) {
    EXPECT_TRUE(check_mode_is_safe(mode)) << mode;
  }
}

}  // namespace
}  // namespace lk
