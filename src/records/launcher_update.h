// The launcher's self-update: the remote version document
// "NewLauncherVer.json" (PascalCase keys), the check result that the page
// hands back to "apply_launcher_update", and the progress payload.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/result.h"
#include "json/value.h"
#include "records/schema.h"

namespace lk::records {

// Only "Version" is required; the others may be absent, null or a text
// (anything else fails the document, also for the fields nobody uses).
struct LauncherVersionInfo {
  // Kept as text. Plain string order would put "10.0" before "9.0", so comparing the members
  // directly does not tell which version is newer.
  std::string version;
  // Here and in the members below, an absent key and a null both end as none and cannot be told
  // apart afterwards.
  std::optional<std::string> min_compatible_version;
  std::optional<std::string> unzipper_version;
  std::optional<std::string> download_url;
  // This digest and the two further down are plain texts; their type sets no rule for length or
  // digits, so a comparison has to allow for other content.
  std::optional<std::string> sha256;
  std::optional<std::string> target_server;
  std::optional<std::string> migration_installer_url;
  std::optional<std::string> installer_sha256;
  std::optional<std::string> vellum_package_url;
  std::optional<std::string> vellum_package_sha256;
};

template <>
struct Schema<LauncherVersionInfo> {
  static constexpr std::string_view name = "LauncherVersionInfo";
  // Keys match exactly, so "version" does not name "Version". An absent optional key gives none
  // even with field(); what defaulted_field() adds is that the array form may end early, for
  // example right after the version.
  static constexpr auto fields = std::tuple{
      field("Version", &LauncherVersionInfo::version),
      defaulted_field("MinCompatibleVersion", &LauncherVersionInfo::min_compatible_version),
      defaulted_field("UnzipperVersion", &LauncherVersionInfo::unzipper_version),
      defaulted_field("DownloadUrl", &LauncherVersionInfo::download_url),
      defaulted_field("Sha256", &LauncherVersionInfo::sha256),
      defaulted_field("TargetServer", &LauncherVersionInfo::target_server),
      defaulted_field("MigrationInstallerUrl", &LauncherVersionInfo::migration_installer_url),
      defaulted_field("InstallerSha256", &LauncherVersionInfo::installer_sha256),
      defaulted_field("VellumPackageUrl", &LauncherVersionInfo::vellum_package_url),
      defaulted_field("VellumPackageSha256", &LauncherVersionInfo::vellum_package_sha256),
  };
};

// Writing and reading share one schema, so renaming a key changes what goes out and what is
// accepted back at the same time.
struct LauncherUpdateCheckResult {
  // The three flags are independent and start false. A failed check has to set network_error, or
  // its result looks the same as one that found no update.
  bool update_needed = false;
  bool network_error = false;
  bool requires_clean_install = false;
  std::string local_version;
  std::optional<std::string> remote_version;
  std::optional<std::string> min_compatible_version;
  std::optional<std::string> download_url;
  std::optional<std::string> zip_url;
  std::optional<std::string> zip_sha256;
};

template <>
struct Schema<LauncherUpdateCheckResult> {
  static constexpr std::string_view name = "LauncherUpdateCheckResult";
  // The five optional members may be absent as object keys because of their type. None is a
  // defaulted field, though, so the array form needs all nine elements.
  static constexpr auto fields = std::tuple{
      field("updateNeeded", &LauncherUpdateCheckResult::update_needed),
      field("networkError", &LauncherUpdateCheckResult::network_error),
      field("requiresCleanInstall", &LauncherUpdateCheckResult::requires_clean_install),
      field("localVersion", &LauncherUpdateCheckResult::local_version),
      field("remoteVersion", &LauncherUpdateCheckResult::remote_version),
      field("minCompatibleVersion", &LauncherUpdateCheckResult::min_compatible_version),
      field("downloadUrl", &LauncherUpdateCheckResult::download_url),
      field("zipUrl", &LauncherUpdateCheckResult::zip_url),
      field("zipSha256", &LauncherUpdateCheckResult::zip_sha256),
  };
};

// The phase is a plain text here, not an enumeration such as OperationPhase, so a misspelt one
// still compiles.
struct LauncherUpdateProgress {
  std::string phase;  // "downloading" or "applying"
  // JSON has no number for NaN or infinity, so the code that computes this must not divide by a
  // total of zero.
  double percentage = 0.0;
  std::optional<std::string> message;
};

template <>
struct Schema<LauncherUpdateProgress> {
  static constexpr std::string_view name = "LauncherUpdateProgress";
  static constexpr auto fields = std::tuple{
      field("phase", &LauncherUpdateProgress::phase),
      field("percentage", &LauncherUpdateProgress::percentage),
      field("message", &LauncherUpdateProgress::message),
  };
};

// The body of the version document.
Result<LauncherVersionInfo> deserialize_launcher_version_info(std::string_view text);
// Exact in case: "Sha256" gives 4, while "sha256" gives none.
std::optional<std::size_t> launcher_version_info_field_index(std::string_view key);
std::string launcher_version_info_expecting();

std::string launcher_update_check_result_to_json(const LauncherUpdateCheckResult& result);
// The argument "check" of "apply_launcher_update".
Result<LauncherUpdateCheckResult> launcher_update_check_result_from_command_arg(const json::Value& args);
// Counts from zero in schema order, so "updateNeeded" gives 0 and "zipUrl" gives 7.
std::optional<std::size_t> launcher_update_check_result_field_index(std::string_view key);
std::string launcher_update_check_result_expecting();

std::string serialize_launcher_update_progress(const LauncherUpdateProgress& progress);

}  // namespace lk::records
