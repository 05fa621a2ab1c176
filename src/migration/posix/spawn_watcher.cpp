// The native watcher: this program started again with the watcher option.
#include "migration/migration_files.h"
#include "migration/migration_watcher.h"
#include "platform/known_folders.h"
#include "platform/process.h"

namespace lk::migration {

Result<void> spawn_watcher(const std::filesystem::path& launcher,
                           const std::filesystem::path& installer_copy) {
  Result<std::filesystem::path> program = platform::current_program_path();
  if (!program) return Error("failed to start migration watcher: " + program.error().message());
  const WatcherPaths paths{migration_status_path(), launcher, installer_copy};
  const Result<std::uint32_t> started = platform::start_detached({
      .program = *program,
      .arguments = watcher_arguments(paths),
      .creation_flags =
          platform::kCreateNoWindow | platform::kDetachedProcess | platform::kCreateNewProcessGroup,
  });
  if (!started) return Error("failed to start migration watcher: " + started.error().message());
  return ok();
}

}  // namespace lk::migration
