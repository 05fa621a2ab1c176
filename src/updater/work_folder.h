// selfrenew's working folder: beside the install folder, on its volume, and
// private to the updater's account, so that no other process can plant a
// journal or a backup that a run would read back. It holds the run lock
// ("lock"), the journal ("journal"), the backup of replaced files
// ("backup") and the unpacked package ("stage"). The folder and its lock
// file stay between runs; the rest is removed when a run ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "platform/clock.h"
#include "platform/file_lock.h"

namespace lk::updater {

inline constexpr std::string_view kBusyMessage = "another update of this launcher folder is running";

struct WorkFolder {
  std::filesystem::path root;

  std::filesystem::path lock_file() const { return root / "lock"; }
  std::filesystem::path journal() const { return root / "journal"; }
  std::filesystem::path backup() const { return root / "backup"; }
  std::filesystem::path stage() const { return root / "stage"; }
};

// The install folder's path as the working folder knows it: lexically
// normal and without a trailing separator, so "/opt/lk/" and "/opt/lk" are
// one folder.
std::filesystem::path install_folder_key(const std::filesystem::path& target);

// "{parent}/.lkselfrenew-{16 hex digits of the install folder's key}":
// short, one per install folder, the same for every run.
std::filesystem::path work_folder_for(const std::filesystem::path& target);

// Creates or checks the working folder (platform/private_folder.h).
Result<WorkFolder> open_work_folder(const std::filesystem::path& target);

// One run at a time per install folder: tries the lock every 100 ms until
// `limit` has passed, then fails with kBusyMessage.
Result<platform::FileLock> lock_work_folder(const WorkFolder& folder, platform::Clock& clock,
                                            std::chrono::milliseconds limit);

}  // namespace lk::updater
