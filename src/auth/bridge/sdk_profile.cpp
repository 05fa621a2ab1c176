/*
 * Builds the SDK's settings in two steps: the test switch selects a profile from the compiled-in
 * constants, then that profile becomes the JSON object that init_sdk passes to the bridge.
 */
#include "auth/bridge/sdk_profile.h"

#include "auth/bridge/sdk_build_settings.h"

namespace lk::bridge {

SdkProfile sdk_profile(const AppConfig& config) {
  // The switch is read once and decides every environment-dependent field, so test keys cannot end
  // up beside production hosts; version and package name are the same in both profiles.
  const bool test = config.sdk_test_mode;
  return SdkProfile{
      .sdk_version = "v2",
      .package_name = "com.vantor.emberquen",
      .auth_client_key =
          std::string(test ? sdk_build::kTestAuthClientKey : sdk_build::kProductionAuthClientKey),
      .sdk_client_key = std::string(test ? sdk_build::kTestSdkClientKey : sdk_build::kProductionSdkClientKey),
      .cdn_url = std::string(test ? sdk_build::kTestCdnUrl : sdk_build::kProductionCdnUrl),
      .sdk_log_host = std::string(test ? sdk_build::kTestLogHost : sdk_build::kProductionLogHost),
      .is_test_mode = test,
  };
}

json::Value sdk_config_json(const SdkProfile& profile) {
  json::Value config = json::Value::Object{};
  config["authClientKey"] = profile.auth_client_key;
  config["cdnUrl"] = profile.cdn_url;
  config["isTestMode"] = profile.is_test_mode;
  config["packageName"] = profile.package_name;
  config["sdkClientKey"] = profile.sdk_client_key;
  config["sdkLogHost"] = profile.sdk_log_host;
  config["sdkVersion"] = profile.sdk_version;
  return config;
}

}  // namespace lk::bridge
