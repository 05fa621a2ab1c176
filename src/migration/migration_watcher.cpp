#include "migration/migration_watcher.h"

#include "migration/error_box.h"
#include "migration/migration_files.h"
#include "platform/files.h"
#include "platform/message_box/message_box.h"
#include "platform/process.h"
#include "process/game_process.h"
#include "text/path_text.h"

namespace lk::migration {

namespace fs = std::filesystem;

namespace {

// The native watcher's boxes show their text unchanged; it runs only where
// boxes need no PowerShell script.
void show_watcher_box(std::string_view text) {
  const platform::MessageBoxAnswer ignored = platform::show_message_box({
      .title = std::string(kMigrationBoxTitle),
      .text = std::string(text),
      .buttons = platform::MessageBoxButtons::ok,
      .icon = platform::MessageBoxIcon::error,
  });
  (void)ignored;
}

// The copy lies in the run's folder with the status and the marker; they go
// with it, and the folder when nothing else (of the installer's) is left.
void delete_installer_copy(const fs::path& copy) {
  std::error_code ignored;
  const fs::path folder = copy.parent_path();
  for (const fs::path& file : {copy, migration_status_path(folder), migration_marker_path(folder)})
    fs::remove(file, ignored);
  fs::remove(folder, ignored);
}

// Starts the new launcher in its folder unless one runs already or it is
// missing; the error when it cannot be started.
Result<void> start_new_launcher(const fs::path& launcher) {
  if (is_image_running(text::path_to_utf8(launcher.filename()))) return ok();
  std::error_code failure;
  if (!fs::exists(launcher, failure)) return ok();
  const Result<std::uint32_t> started =
      platform::start_detached({.program = launcher, .working_folder = launcher.parent_path()});
  if (!started) return started.error();
  return ok();
}

int finish_after_success(const WatcherPaths& paths, platform::Clock& clock) {
  clock.sleep_for(std::chrono::seconds(1));
  const Result<void> started = start_new_launcher(paths.launcher);
  if (!started) show_watcher_box(std::string(kLauncherStartFailedText) + started.error().message());
  delete_installer_copy(paths.installer_copy);
  return started ? 0 : 1;
}

}  // namespace

int run_migration_watcher(const WatcherPaths& paths, platform::Clock& clock) {
  const auto deadline = clock.steady_now() + kWatcherDeadline;
  while (clock.steady_now() < deadline) {
    // A file that cannot be read at the moment, or that is still being
    // written, is read again at the next turn.
    const Result<std::string> status = read_migration_status(paths.status_file);
    const std::optional<InstallerReport> report =
        status ? installer_report_from_status(*status) : std::nullopt;
    if (report && report->result == InstallerResult::success) return finish_after_success(paths, clock);
    if (report) {
      show_watcher_box(report->message);
      delete_installer_copy(paths.installer_copy);
      return 1;
    }
    clock.sleep_for(kWatcherPollInterval);
  }
  show_watcher_box(kInstallerTimedOutText);
  delete_installer_copy(paths.installer_copy);
  return 1;
}

std::vector<std::string> watcher_arguments(const WatcherPaths& paths) {
  return {std::string(kWatcherOption), text::path_to_utf8(paths.status_file),
          text::path_to_utf8(paths.launcher), text::path_to_utf8(paths.installer_copy)};
}

std::optional<WatcherPaths> watcher_paths_from_arguments(const std::vector<std::string>& arguments) {
  if (arguments.size() != 4 || arguments[0] != kWatcherOption) return std::nullopt;
  return WatcherPaths{text::utf8_to_path(arguments[1]), text::utf8_to_path(arguments[2]),
                      text::utf8_to_path(arguments[3])};
}

}  // namespace lk::migration
