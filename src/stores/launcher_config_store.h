// launcher-config.json: the user's launcher settings.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "config/app_config.h"
#include "records/launcher_settings.h"

namespace lk {

std::filesystem::path launcher_config_path(const AppConfig& config);

// The settings used while the file is missing.
records::LauncherConfig default_launcher_config();

// The file's settings with "language" forced to "ko"; the defaults when the
// file is missing; the read or parse error's text otherwise (no fallback).
Result<records::LauncherConfig> read_launcher_config(const AppConfig& config);

// Writes the settings whole ("language" forced to "ko"), pretty. A present
// file that cannot be read as settings is set aside first, so the user's
// earlier file is never lost by the replacement.
Result<void> write_launcher_config(const AppConfig& config, const records::LauncherConfig& settings);

}  // namespace lk
