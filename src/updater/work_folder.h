// selfrenew's working folder: beside the install folder, on its volume, and
// private to the updater's account, so that no other process can plant a
// journal or a backup that a run would read back. It belongs to the folder,
// not to a spelling of its path: every path to one install folder (through
// links, in any letter case on Windows) leads to one working folder, so
// to one lock and one journal. It holds the run lock ("lock"), the journal
// ("journal"), the backup of replaced files ("backup"), the checked copy of
// the package ("package") and the unpacked package ("stage"). The folder
// and its lock file stay between runs; the rest is removed when a run ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "platform/clock.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"

namespace lk::updater {

inline constexpr std::string_view kBusyMessage = "another update of this launcher folder is running";

struct WorkFolder {
  std::filesystem::path root;

  std::filesystem::path lock_file() const { return root / "lock"; }
  std::filesystem::path journal() const { return root / "journal"; }
  std::filesystem::path backup() const { return root / "backup"; }
  std::filesystem::path stage() const { return root / "stage"; }
  std::filesystem::path package() const { return root / "package"; }
};

// "{the folder's real parent}/.lkselfrenew-{16 hex digits of a digest of
// its identity}": short, one per install folder, the same for every run and
// every spelling.
std::filesystem::path work_folder_for(const platform::FolderIdentity& install_folder);

// Creates or checks the working folder (platform/private_folder.h).
Result<WorkFolder> open_work_folder(const platform::FolderIdentity& install_folder);

// One run at a time per install folder: tries the lock every 100 ms until
// `limit` has passed, then fails with kBusyMessage.
Result<platform::FileLock> lock_work_folder(const WorkFolder& folder, platform::Clock& clock,
                                            std::chrono::milliseconds limit);

}  // namespace lk::updater
