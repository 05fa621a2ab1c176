// The native watcher: a copy of this program, started with the watcher
// option. It runs from a private folder of its own under a name of its own,
// so that it never counts as a running new launcher (the older program's
// name may be the new launcher's) and never keeps the older program's file
// busy while the installer replaces it.
#include <system_error>

#include "migration/migration_files.h"
#include "migration/migration_watcher.h"
#include "platform/known_folders.h"
#include "platform/private_copy.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "platform/tree_removal.h"

namespace lk::migration {

namespace fs = std::filesystem;

namespace {

std::string watcher_file_name() {
  return platform::program_file_name("lklauncher-migration-watcher");
}

Result<void> start_watcher_copy(const fs::path& launcher, const fs::path& installer_copy) {
  // The running program itself, even when the installer has already put
  // the new launcher in its place (a path would name the new file then).
  const fs::path program = "/proc/self/exe";
  const Result<fs::path> watcher = platform::copy_into_private_folder(
      program, platform::temp_folder(), kPrivateFolderPrefix, watcher_file_name());
  if (!watcher) return watcher.error();
  const Result<std::uint32_t> started = platform::start_detached({
      .program = *watcher,
      .arguments =
          watcher_arguments({migration_status_path(installer_copy.parent_path()), launcher, installer_copy}),
      .creation_flags =
          platform::kCreateNoWindow | platform::kDetachedProcess | platform::kCreateNewProcessGroup,
  });
  if (!started) {
    (void)platform::remove_tree(watcher->parent_path());
    return started.error();
  }
  return ok();
}

}  // namespace

Result<void> spawn_watcher(const fs::path& launcher, const fs::path& installer_copy) {
  const Result<void> started = start_watcher_copy(launcher, installer_copy);
  if (!started) return Error("failed to start migration watcher: " + started.error().message());
  return ok();
}

void remove_watcher_program() {
  const Result<fs::path> program = platform::current_program_path();
  if (!program || program->filename() != watcher_file_name()) return;
  std::error_code ignored;
  if (fs::remove(*program, ignored)) fs::remove(program->parent_path(), ignored);
}

}  // namespace lk::migration
