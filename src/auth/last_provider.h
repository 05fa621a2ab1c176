// last-provider.json in the data folder: the provider of the last web
// sign-in, kept across starts.
#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "config/app_config.h"
#include "records/sign_in.h"

namespace lk {

std::filesystem::path last_provider_path(const AppConfig& config);

// The stored provider; none when the file is missing, unreadable, not UTF-8,
// not JSON, or its "provider" member is missing, not a string or unknown.
std::optional<records::AuthProvider> read_last_provider(const AppConfig& config);

// Replaces the file with {"provider": "<name>"}, pretty-printed, without a
// final line break; the system's error when it cannot be written.
Result<void> write_last_provider(const AppConfig& config, records::AuthProvider provider);

}  // namespace lk
