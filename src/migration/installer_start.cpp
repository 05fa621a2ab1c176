/*
 * Builds the installer's command line from the mode and starts the installer copy as a detached
 * process.
 */
#include "migration/installer_start.h"

#include "platform/process.h"

namespace lk::migration {

std::vector<std::string> migration_installer_arguments(AppMode mode) {
  return {"/P", "/UPDATE", "/R", "--legacy-migrate=1", "--legacy-mode=" + std::string(app_mode_word(mode))};
}

Result<void> spawn_migration_installer(const std::filesystem::path& installer_copy, AppMode mode) {
  const platform::ProcessOptions options{
      .program = installer_copy,
      .arguments = migration_installer_arguments(mode),
      .creation_flags = platform::kDetachedProcess | platform::kCreateNewProcessGroup,
  };
  const Result<std::uint32_t> started = platform::start_detached(options);
  // Success says only that the process was started; how the installation ends is read later from
  // the status file.
  if (!started) return Error("failed to start migration installer: " + started.error().message());
  return ok();
}

}  // namespace lk::migration
