#include "migration/installer_start.h"

#include "platform/process.h"
#include "text/path_text.h"

namespace lk::migration {

std::vector<std::string> migration_installer_arguments(AppMode mode) {
  return {"/P", "/UPDATE", "/R", "--legacy-migrate=1", "--legacy-mode=" + std::string(app_mode_word(mode))};
}

Result<void> spawn_migration_installer(const std::filesystem::path& installer_copy, AppMode mode) {
  // The copy's private folder is the installer's temp folder, where it
  // finds the marker and writes its status.
  const std::string folder = text::path_to_utf8(installer_copy.parent_path());
  const platform::ProcessOptions options{
      .program = installer_copy,
      .arguments = migration_installer_arguments(mode),
      .environment = {{"TMP", folder}, {"TEMP", folder}, {"TMPDIR", folder}},
      .creation_flags = platform::kDetachedProcess | platform::kCreateNewProcessGroup,
  };
  const Result<std::uint32_t> started = platform::start_detached(options);
  if (!started) return Error("failed to start migration installer: " + started.error().message());
  return ok();
}

}  // namespace lk::migration
