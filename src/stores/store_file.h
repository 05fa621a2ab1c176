// The common ground of the JSON stores in the data folder: one lock per file
// that serialises its read-modify-write within the process (a leaf lock:
// nothing else is taken while it is held), whole-file reads, atomic writes,
// and setting aside a file whose content cannot be used before it is
// replaced, so that nothing is silently lost.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"

namespace lk {

// The process-wide lock of one store file (by its path text).
std::mutex& store_file_lock(const std::filesystem::path& path);

// The file's bytes as UTF-8 text; none when its attributes cannot be read
// (missing); an error for a failed read or text that is not UTF-8
// ("stream did not contain valid UTF-8").
Result<std::optional<std::string>> read_store_text(const std::filesystem::path& path);

// What happened to an unusable store file, to be written to the debug log
// once the file's lock is released.
struct SetAsideNote {
  std::filesystem::path file;
  std::string reason;
  std::optional<std::filesystem::path> kept_as;  // none when the rename failed
  std::string error;                             // the rename's failure
};

// Renames an unusable store file to "<name>.unreadable-<UTC time stamp>"
// beside it. A failed rename is answered as an error in the note; the caller
// then keeps the file and does not write over it.
SetAsideNote set_aside_unreadable_store(const std::filesystem::path& path, std::string reason);

// Writes the note as the event "store.set_aside" (or "store.set_aside.error").
void log_set_aside(const AppConfig& config, const SetAsideNote& note);

// Writes the text whole through the platform's atomic write.
Result<void> write_store_text(const std::filesystem::path& path, std::string_view text);

}  // namespace lk
