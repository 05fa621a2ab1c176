/*
 * Checks the SDK settings that the test mode flag selects, and the JSON object made from them.
 * Keys and hosts are matched by their form, so they can change without touching the test as long
 * as the form holds.
 */
#include "auth/bridge/sdk_profile.h"

#include <gtest/gtest.h>

#include <regex>

#include "json/writer.h"

namespace lk::bridge {
namespace {

// regex_match must cover the whole text, so the patterns need no anchors.
bool matches(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

TEST(SdkProfileTest, BothProfilesHaveTheirForms) {
  for (const bool test_mode : {false, true}) {
    AppConfig config;
    config.sdk_test_mode = test_mode;
    const SdkProfile profile = sdk_profile(config);
    EXPECT_EQ(profile.sdk_version, "v2");
    EXPECT_EQ(profile.package_name, "com.vantor.emberquen");
    EXPECT_EQ(profile.is_test_mode, test_mode);
    EXPECT_TRUE(matches(profile.auth_client_key, "[0-9a-f]{32}")) << profile.auth_client_key;
    EXPECT_TRUE(matches(profile.sdk_client_key, "[0-9A-Z]{7}(-[0-9A-Z]{7}){3}")) << profile.sdk_client_key;
    if (test_mode) {
      EXPECT_TRUE(matches(profile.cdn_url, "http://[^/:]+:4997/KMDEV/ServerInfo/Windows/ServerState\\.json"));
      EXPECT_TRUE(matches(profile.sdk_log_host, "http://[^/:]+:4001")) << profile.sdk_log_host;
    } else {
      EXPECT_TRUE(matches(profile.cdn_url, "https://[^/:]+")) << profile.cdn_url;
      EXPECT_TRUE(matches(profile.sdk_log_host, "http://[^/:]+:4998")) << profile.sdk_log_host;
    }
  }
  AppConfig test_config;
  test_config.sdk_test_mode = true;
  // Both keys have the same form, so the checks above would also pass if the two modes shared one.
  EXPECT_NE(sdk_profile(test_config).auth_client_key, sdk_profile(AppConfig{}).auth_client_key);
}

TEST(SdkProfileTest, ConfigObjectKeysInByteOrder) {
  // The values are given by position and depend on the member order of SdkProfile; as the texts
  // all differ, a swapped pair shows.
  const SdkProfile profile{"v9", "pkg", "ak", "sk", "cdn", "log", true};
  EXPECT_EQ(json::to_json(sdk_config_json(profile)),
            R"({"authClientKey":"ak","cdnUrl":"cdn","isTestMode":true,"packageName":"pkg",)"
            R"("sdkClientKey":"sk","sdkLogHost":"log","sdkVersion":"v9"})");
}

}  // namespace
}  // namespace lk::bridge
