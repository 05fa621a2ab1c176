// The common ground of the JSON stores in the data folder: the hold that
// serialises a file's reads and read-modify-writes (a leaf lock: nothing else
// is taken while it is held), whole-file reads, atomic writes, and setting
// aside a file whose content cannot be used before it is replaced, so that
// nothing is silently lost.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"
#include "platform/file_lock.h"

namespace lk {

// One store file held by this thread: first the process's own lock of the
// file (by its path text), then the lock file "<name>.lock" beside it, which
// every process takes (the launcher, its helpers and a second launcher may
// change the same file). Released in the opposite order when dropped.
class [[nodiscard]] StoreFileHold {
 public:
  StoreFileHold(StoreFileHold&&) noexcept = default;
  StoreFileHold& operator=(StoreFileHold&&) noexcept = default;
  StoreFileHold(const StoreFileHold&) = delete;
  StoreFileHold& operator=(const StoreFileHold&) = delete;
  ~StoreFileHold() = default;

 private:
  friend Result<StoreFileHold> hold_store_file_to_change(const std::filesystem::path& path);
  friend StoreFileHold hold_store_file_to_read(const std::filesystem::path& path);
  explicit StoreFileHold(std::unique_lock<std::mutex> own) : m_own(std::move(own)) {}

  std::unique_lock<std::mutex> m_own;
  std::optional<platform::FileLock> m_shared;
};

// For a read-modify-write: fails with the system's text when the lock file
// cannot be opened (the data folder is gone or cannot be written, so the
// write would fail too).
Result<StoreFileHold> hold_store_file_to_change(const std::filesystem::path& path);

// For a read: without a lock file (a data folder that is missing or cannot
// be written) the read goes on under the process's own lock alone.
StoreFileHold hold_store_file_to_read(const std::filesystem::path& path);

// The lock file of a store file: "<name>.lock" beside it.
std::filesystem::path store_lock_file_path(const std::filesystem::path& path);

// The file's bytes as UTF-8 text; none when its attributes cannot be read
// (missing); an error for a failed read or text that is not UTF-8
// ("stream did not contain valid UTF-8").
Result<std::optional<std::string>> read_store_text(const std::filesystem::path& path);

// What happened to an unusable store file, to be written to the debug log
// once the file's hold is released.
struct SetAsideNote {
  std::filesystem::path file;
  std::string reason;
  std::optional<std::filesystem::path> kept_as;  // none when nothing was renamed
  std::string error;                             // the rename's failure; empty when it did not fail

  // The rename failed for another reason than the file being gone already.
  bool failed() const { return !error.empty(); }
};

// Renames an unusable store file to "<name>.unreadable-<UTC time stamp>"
// beside it. A file that is already gone (another program removed it) needs
// no copy: the note keeps nothing and the caller goes on writing. Any other
// failed rename is answered as an error in the note; the caller then keeps
// the file and does not write over it.
SetAsideNote set_aside_unreadable_store(const std::filesystem::path& path, std::string reason);

// Writes the note as the event "store.set_aside" (or "store.set_aside.error");
// a file that was already gone writes nothing.
void log_set_aside(const AppConfig& config, const SetAsideNote& note);

// Writes the text whole through the platform's atomic write.
Result<void> write_store_text(const std::filesystem::path& path, std::string_view text);

}  // namespace lk
