// The user's launcher settings (launcher-config.json, the "config" argument
// of "set_config", the answer of "get_config") and the status answers of the
// launcher core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/result.h"
#include "json/value.h"
#include "records/schema.h"

namespace lk::records {

// Every field is required on input; the file's defaults are the store's.
struct LauncherConfig {
  // Any text fits; unlike AuthMode, no list of members limits it.
  std::string language;
  // The initial values here and below only keep a fresh object defined. Reading does not fall back
  // on them, because a missing key fails the document.
  bool auto_login = false;
  bool auto_start = false;
  std::string default_install_path;
  // The type alone bounds this number and the next, from 0 to 4294967295. Zero is a legal value,
  // so the code that uses the setting has to give it a meaning.
  std::uint32_t download_limit_mbps = 0;
  std::uint32_t max_concurrent_downloads = 0;
  bool minimize_to_tray = false;
};

template <>
struct Schema<LauncherConfig> {
  static constexpr std::string_view name = "LauncherConfig";
  // A new entry made with field() and a plain type makes files written before it fail to read.
  // defaulted_field() would let them through with a value-initialised member, such as false or 0.
  static constexpr auto fields = std::tuple{
      field("language", &LauncherConfig::language),
      field("autoLogin", &LauncherConfig::auto_login),
      field("autoStart", &LauncherConfig::auto_start),
      field("defaultInstallPath", &LauncherConfig::default_install_path),
      field("downloadLimitMbps", &LauncherConfig::download_limit_mbps),
      field("maxConcurrentDownloads", &LauncherConfig::max_concurrent_downloads),
      field("minimizeToTray", &LauncherConfig::minimize_to_tray),
  };
};

struct DebugStatus {
  bool enabled = false;
  std::string log_path;
  // Plain text with no enumeration behind it, so its spelling is up to the code that fills it.
  std::string mode;
};

template <>
struct Schema<DebugStatus> {
  static constexpr std::string_view name = "DebugStatus";
  static constexpr auto fields = std::tuple{
      field("enabled", &DebugStatus::enabled),
      field("logPath", &DebugStatus::log_path),
      field("mode", &DebugStatus::mode),
  };
};

// The JSON carries the texts listed below and not these numbers, so an enumerator can be renamed
// without changing the output.
enum class AuthMode { native, web_sso };

template <>
struct EnumSchema<AuthMode> {
  // The count is written by hand, so a third member needs its pair and a 3 here. A member without
  // a pair makes text_of return an empty text.
  static constexpr std::array<std::pair<AuthMode, std::string_view>, 2> members = {{
      {AuthMode::native, "native"},
      {AuthMode::web_sso, "web-sso"},
  }};
};

struct BuildIdentity {
  std::string mode;
  // An identity whose auth mode is left alone is written as "native".
  AuthMode auth_mode = AuthMode::native;
  std::string version;
  std::string homepage_url;
};

template <>
struct Schema<BuildIdentity> {
  static constexpr std::string_view name = "BuildIdentity";
  static constexpr auto fields = std::tuple{
      field("mode", &BuildIdentity::mode),
      field("authMode", &BuildIdentity::auth_mode),
      field("version", &BuildIdentity::version),
      field("homepageUrl", &BuildIdentity::homepage_url),
  };
};

// Counts bytes, whereas GameInfo gives its size in megabytes. 64 bits are needed because 4 GiB,
// 4294967296 bytes, is already one more than a 32-bit number holds.
struct DiskSpaceInfo {
  std::uint64_t free_bytes = 0;
  std::uint64_t total_bytes = 0;
};

template <>
struct Schema<DiskSpaceInfo> {
  static constexpr std::string_view name = "DiskSpaceInfo";
  static constexpr auto fields = std::tuple{
      field("freeBytes", &DiskSpaceInfo::free_bytes),
      field("totalBytes", &DiskSpaceInfo::total_bytes),
  };
};

// The whole text of launcher-config.json.
Result<LauncherConfig> deserialize_launcher_config(std::string_view text);
// The argument "config" of "set_config".
Result<LauncherConfig> launcher_config_from_command_arg(const json::Value& args);
// Gives "struct LauncherConfig", built from the schema's name.
std::string launcher_config_expecting();
std::optional<std::size_t> launcher_config_field_index(std::string_view key);
// Starts at indent level 0, as a document of its own.
std::string serialize_launcher_config_pretty(const LauncherConfig& config);
std::string launcher_config_to_json(const LauncherConfig& config);

std::string debug_status_to_json(const DebugStatus& status);
std::string build_identity_to_json(const BuildIdentity& identity);
std::string serialize_auth_mode_field(AuthMode mode);  // "\"native\"" or "\"web-sso\""
std::string disk_space_info_to_json(const DiskSpaceInfo& info);

}  // namespace lk::records
