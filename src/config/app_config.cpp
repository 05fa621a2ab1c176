#include "config/app_config.h"

#include <system_error>

#include "auth/parse/auth_mode.h"
#include "config/launcher_version.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

constexpr std::string_view kLauncherCdnPath = "/ewake/launcher/";
constexpr std::string_view kGameCdnPath = "/ewake/game/emberwake/";

// Only a missing value takes the fallback; a variable that the reader returns as empty text stays
// empty.
std::string read_or(const EnvironmentReader& environment, std::string_view name, std::string_view fallback) {
  std::optional<std::string> value = environment(name);
  return value ? std::move(*value) : std::string(fallback);
}

// SDK_TEST_MODE, folded: known words decide; anything else lets the mode
// decide (off for "live" and "review", on otherwise).
bool read_sdk_test_mode(std::string_view raw, std::string_view mode) {
  const std::string folded = text::ascii_lower(text::trim_unicode(raw));
  if (folded == "1" || folded == "true" || folded == "test") return true;
  if (folded == "0" || folded == "false" || folded == "prod" || folded == "live") return false;
  // Reached for unrecognised text, including empty text: "yes" gives true in mode "qa" but false
  // in mode "live".
  return !(mode == "live" || mode == "review");
}

// The parameter is unsigned so that UTF-8 bytes from 0x80 up are not taken for negative values
// below 0x20; a mode with non-ASCII letters therefore passes.
bool is_control_character(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

Result<void> check_mode_is_safe(std::string_view mode) {
  // These two are refused only as the whole name, where they mean the folder itself or its parent;
  // "a..b" is accepted.
  bool unsafe = mode == "." || mode == "..";
  for (char c : mode) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || is_control_character(byte)) unsafe = true;
  }
  if (unsafe) {
    return Error(
        "invalid APP_MODE: the mode names a folder, so it must not be \".\" or \"..\" "
        "and must not hold \"/\", \"\\\", \":\" or a control character");
  }
  return ok();
}

Result<AppConfig> load_app_config(const ConfigSources& sources) {
  AppConfig config;
  config.mode = read_or(sources.environment, "APP_MODE", "live");
  if (Result<void> safe = check_mode_is_safe(config.mode); !safe) return safe.error();

  const std::string auth_mode = read_or(sources.environment, "AUTH_MODE", "web-sso");
  config.web_sso = parse_auth_mode(auth_mode) == records::AuthMode::web_sso;
  config.sdk_test_mode = read_sdk_test_mode(read_or(sources.environment, "SDK_TEST_MODE", "0"), config.mode);
  config.version = read_or(sources.environment, "APP_VERSION", compiled_launcher_version());
  config.homepage_url = read_or(sources.environment, "HOMEPAGE_URL",
                                sources.servers.product_site_origin + "/projects/emberwake");
  config.launcher_version_file = "NewLauncherVer.json";

  if (!sources.roaming_app_data) return Error("failed to resolve data directory");
  std::filesystem::path data_dir = *sources.roaming_app_data / "LKLauncher";
  if (config.mode != "live" && !config.mode.empty()) data_dir /= text::utf8_to_path(config.mode);
  std::error_code failure;
  std::filesystem::create_directories(data_dir, failure);
  if (failure) return Error::from_os(failure.message(), failure.value());
  config.data_dir = std::move(data_dir);

  config.launcher_cdn_base = sources.servers.cdn_origin + std::string(kLauncherCdnPath);
  config.game_cdn_base = sources.servers.cdn_origin + std::string(kGameCdnPath);
  config.servers = sources.servers;
  config.launcher_dir = sources.launcher_dir;
  return config;
}

AppConfig clone_app_config(const AppConfig& config) {
  return config;
}

std::string_view auth_mode_name(const AppConfig& config) {
  return config.web_sso ? "web-sso" : "native";
}

}  // namespace lk
