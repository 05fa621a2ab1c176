#include "updater/work_folder.h"

#include <optional>

#include "crypto/sha256.h"
#include "platform/private_folder.h"
#include "text/path_text.h"

namespace lk::updater {

namespace fs = std::filesystem;

fs::path install_folder_key(const fs::path& target) {
  fs::path key = target.lexically_normal();
  if (!key.has_filename() && key.has_relative_path()) key = key.parent_path();
  return key;
}

fs::path work_folder_for(const fs::path& target) {
  const fs::path key = install_folder_key(target);
  const std::string digest = crypto::sha256_hex(text::generic_path_to_utf8(key));
  return key.parent_path() / (".lkselfrenew-" + digest.substr(0, 16));
}

Result<WorkFolder> open_work_folder(const fs::path& target) {
  WorkFolder folder{work_folder_for(target)};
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
