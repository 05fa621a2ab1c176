// Taking over an older launcher's installation.
//
// migrate_legacy_launcher runs once per data folder (until its marker
// ".legacy-migration-v1" is written, as its very last step): it takes over
// the older launcher's settings file and registry language, its remembered
// user id, and a game installation that has no record yet.
// import_legacy_game runs at every start: it keeps the record, the default
// install folder and the Windows uninstall entry in line with the game
// folder as it really lies on disk. Both answer the stores' failures, which
// the start-up drops (the work is tried again at the next start).
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/app_config.h"

namespace lk {

inline constexpr std::string_view kCredentialService = "com.vantor.lklauncher";

// Stores a secret under a service and an account.
using CredentialWriter =
    std::function<Result<void>(std::string_view service, std::string_view account, std::string_view secret)>;

// The system's credential store (the Secret Service on Linux).
Result<void> write_system_credential(std::string_view service, std::string_view account,
                                     std::string_view secret);

std::filesystem::path legacy_migration_marker(const AppConfig& config);

// The places of the older launcher's "config.json", in the order tried.
std::vector<std::filesystem::path> legacy_settings_candidates(const AppConfig& config);

// The older launcher's registry keys that may hold its "Language" value.
std::vector<std::string> legacy_language_keys(std::string_view mode);

Result<void> migrate_legacy_launcher(const AppConfig& config,
                                     const CredentialWriter& credentials = write_system_credential);

Result<void> import_legacy_game(const AppConfig& config);

}  // namespace lk
