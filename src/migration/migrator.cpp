#include "migration/migrator.h"

#include <cstdio>

#include "migration/app_mode.h"
#include "migration/embedded_installer.h"
#include "migration/error_box.h"
#include "migration/install_folder.h"
#include "migration/installer_start.h"
#include "migration/legacy_cleanup.h"
#include "migration/migration_files.h"
#include "migration/migration_watcher.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "platform/tree_removal.h"
#include "text/ascii.h"
#include "text/path_text.h"

namespace lk::migration {

namespace fs = std::filesystem;

namespace {

std::string installer_copy_name() {
  return "lklauncher-migrate-" + std::to_string(platform::current_process_id()) + "-setup.exe";
}

// The marker, the status and the installer's start, in this order, in the
// private folder of the installer copy.
Result<void> start_installer(const fs::path& copy, AppMode mode, const fs::path& install_folder) {
  const fs::path folder = copy.parent_path();
  if (Result<void> marked = write_migration_marker(folder, mode, install_folder); !marked) return marked;
  if (Result<void> status = write_migration_status(folder, "launching", "starting embedded installer");
      !status)
    return status;
  return spawn_migration_installer(copy, mode);
}

}  // namespace

Result<void> run_migration(const MigrationBuild& build, platform::Clock& clock) {
  const Result<fs::path> program = platform::current_program_path();
  if (!program) return program.error();
  const Result<fs::path> install_folder = resolve_install_folder(*program);
  if (!install_folder) return install_folder.error();
  const std::string program_name = text::path_to_utf8(program->filename());
  const AppMode mode = mode_from_exe_name(program_name);
  const fs::path launcher = *install_folder / text::utf8_to_path(launcher_file_name(mode));

  kill_old_unzipper(clock);
  remove_stale_mei_dirs(platform::temp_folder());
  if (equal_ignoring_ascii_case(program_name, platform::program_file_name("shiftover")))
    return Error("shiftover must be packaged as the legacy EXE name");

  const Result<fs::path> installer = find_embedded_installer(*install_folder);
  if (!installer) return installer.error();
  const Result<fs::path> copy = verify_installer_sha256(*installer, build.installer_sha256,
                                                        platform::temp_folder(), installer_copy_name());
  if (!copy) return copy.error();
  if (Result<void> started = start_installer(*copy, mode, *install_folder); !started) {
    (void)platform::remove_tree(copy->parent_path());
    return started;
  }
  return spawn_watcher(launcher, *copy);
}

int migrator_main(const std::vector<std::string>& arguments, const MigrationBuild& build) {
  platform::SystemClock clock;
  if (const std::optional<WatcherPaths> watcher = watcher_paths_from_arguments(arguments)) {
    const int exit_code = run_migration_watcher(*watcher, clock);
    remove_watcher_program();
    return exit_code;
  }
  const Result<void> run = run_migration(build, clock);
  if (run) return 0;
  const std::string& text = run.error().message();
  const Result<void> ignored = write_migration_status(platform::temp_folder(), "failed", text);
  (void)ignored;
  show_migration_error_box(text);
  std::fprintf(stderr, "migration bootstrap failed: %s\n", text.c_str());
  return 1;
}

}  // namespace lk::migration
