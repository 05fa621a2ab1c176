// The two small files through which the migration program, the installer
// and the watcher talk: the status file (state and message) and the marker
// (edition and install folder). Each is two lines, each line ended by a
// line feed. A run keeps them in the private folder of its installer copy,
// which is the installer's temp folder, so that no other account can put
// or hold a file of that name in their way; only a failure before that
// folder exists is written to the temp folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "migration/app_mode.h"

namespace lk::migration {

inline constexpr std::string_view kStatusFileName = "lklauncher-legacy-migrate-status.txt";
inline constexpr std::string_view kMarkerFileName = "lklauncher-legacy-migrate.txt";

// The private folders of the temp folder that hold the installer's and the
// watcher's copies start so.
inline constexpr std::string_view kPrivateFolderPrefix = "lklauncher-migrate-";

// The message of a failed installer that wrote no message line.
inline constexpr std::string_view kInstallerFailedFallback = "migration installer failed";

// The files in `folder`: the run's private folder, or the temp folder.
std::filesystem::path migration_status_path(const std::filesystem::path& folder);
std::filesystem::path migration_marker_path(const std::filesystem::path& folder);

// Replace the file in `folder` whole with "{state}\n{message}\n" and
// "{mode}\n{install folder}\n"; the only failure is the write's own.
Result<void> write_migration_status(const std::filesystem::path& folder, std::string_view state,
                                    std::string_view message);
Result<void> write_migration_marker(const std::filesystem::path& folder, AppMode mode,
                                    const std::filesystem::path& install_folder);

// How much of the status file the watcher reads, whatever its size.
inline constexpr std::size_t kStatusReadBytes = 4096;

// The status file's first kStatusReadBytes bytes, cut after its second line
// feed when they hold one (so the two lines count as complete).
Result<std::string> read_migration_status(const std::filesystem::path& path);

enum class InstallerResult { success, failed };

struct InstallerReport {
  InstallerResult result = InstallerResult::success;
  std::string message;
};

// The installer's result in the status file's text, once the file is
// complete (it ends with a line feed; until then it is still being
// written): line 1, trimmed, is "success" or "failed" in any letter case.
// A failure's message is line 2 unchanged, or the fallback text when the
// file has one line. nullopt while the installer runs ("launching" or
// anything else) and while the file is incomplete.
std::optional<InstallerReport> installer_report_from_status(std::string_view text);

}  // namespace lk::migration
