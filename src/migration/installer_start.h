// Starting the checked installer copy.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "migration/app_mode.h"

namespace lk::migration {

// "/P", "/UPDATE", "/R", "--legacy-migrate=1", "--legacy-mode={mode}".
std::vector<std::string> migration_installer_arguments(AppMode mode);

// Starts the copy detached in a new process group, without waiting, with
// the copy's private folder as its temp folder (TMP, TEMP and TMPDIR);
// fails with "failed to start migration installer: {}".
Result<void> spawn_migration_installer(const std::filesystem::path& installer_copy, AppMode mode);

}  // namespace lk::migration
