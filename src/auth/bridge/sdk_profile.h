// The login SDK's configuration: a test and a production profile, both
// compiled in from the build's settings, chosen by the SDK test switch.
#pragma once

#include <string>

#include "config/app_config.h"
#include "json/value.h"

namespace lk::bridge {

struct SdkProfile {
  std::string sdk_version;
  std::string package_name;
  std::string auth_client_key;
  std::string sdk_client_key;
  std::string cdn_url;
  std::string sdk_log_host;
  bool is_test_mode = false;
};

// The test profile when config.sdk_test_mode is set, else the production one.
SdkProfile sdk_profile(const AppConfig& config);

// The seven fields under their JSON keys ("authClientKey", "cdnUrl",
// "isTestMode", "packageName", "sdkClientKey", "sdkLogHost", "sdkVersion").
json::Value sdk_config_json(const SdkProfile& profile);

}  // namespace lk::bridge
