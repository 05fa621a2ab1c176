// The watcher that outlives the migration program: it waits for the
// installer's result in the status file, then starts the new launcher or
// tells the user why not, and deletes the installer copy.
//
// On Windows it is a hidden PowerShell script (powershell_scripts.h); on
// Linux a copy of the migration program started with kWatcherOption runs
// the same steps natively.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/clock.h"

namespace lk::migration {

struct WatcherPaths {
  std::filesystem::path status_file;
  std::filesystem::path launcher;  // the new launcher's program
  std::filesystem::path installer_copy;
};

inline constexpr std::chrono::minutes kWatcherDeadline{10};
inline constexpr std::chrono::milliseconds kWatcherPollInterval{500};
inline constexpr std::string_view kInstallerTimedOutText = "Migration installer timed out.";
inline constexpr std::string_view kLauncherStartFailedText = "The new launcher could not be started: ";

// Starts the watcher detached, in a new process group and without a window;
// fails with "failed to start migration watcher: {}".
Result<void> spawn_watcher(const std::filesystem::path& launcher,
                           const std::filesystem::path& installer_copy);

// Removes the native watcher's own program copy once it is done; nothing
// for any other program.
void remove_watcher_program();

// Runs the watcher's steps on `clock` until the installer reports or ten
// minutes pass; answers the watcher's exit code (0 after success, 1 after a
// failure, a launcher that cannot be started or the time-out).
int run_migration_watcher(const WatcherPaths& paths, platform::Clock& clock);

// The command line of the native watcher after the program's own name, and
// its paths back from it (nullopt for any other command line).
inline constexpr std::string_view kWatcherOption = "--migration-watcher";
std::vector<std::string> watcher_arguments(const WatcherPaths& paths);
std::optional<WatcherPaths> watcher_paths_from_arguments(const std::vector<std::string>& arguments);

}  // namespace lk::migration
