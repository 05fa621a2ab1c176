#include "updater/work_folder.h"

#include <optional>

#include "crypto/sha256.h"
#include "platform/private_folder.h"
#include "text/path_text.h"

namespace lk::updater {

namespace fs = std::filesystem;

fs::path work_folder_for(const platform::FolderIdentity& install_folder) {
  const std::string digest = crypto::sha256_hex(install_folder.key);
  return install_folder.final_path.parent_path() / (".lkselfrenew-" + digest.substr(0, 16));
}

Result<WorkFolder> open_work_folder(const platform::FolderIdentity& install_folder) {
  WorkFolder folder{work_folder_for(install_folder)};
  if (Result<void> opened = platform::open_private_folder(folder.root); !opened)
    return Error("failed to prepare the update folder " + text::path_to_utf8(folder.root), opened.error());
  return folder;
}

Result<platform::FileLock> lock_work_folder(const WorkFolder& folder, platform::Clock& clock,
                                            std::chrono::milliseconds limit) {
  const auto deadline = clock.steady_now() + limit;
  while (true) {
    Result<std::optional<platform::FileLock>> lock = platform::FileLock::try_acquire(folder.lock_file());
    if (!lock) return lock.error();
    if (*lock) return std::move(**lock);
    if (clock.steady_now() >= deadline) return Error(std::string(kBusyMessage));
    clock.sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace lk::updater
