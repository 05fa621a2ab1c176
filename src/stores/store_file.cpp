/*
 * Guards store files with two layers of locks, a mutex per path inside the process and a lock file
 * between processes, and supplies the steps done under them. A writer takes the hold, checks the
 * old content, sets it aside if unusable, writes, drops the hold and then logs the note. Reading,
 * renaming and writing take no lock themselves, so holding one is the caller's duty.
 */
#include "stores/store_file.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <system_error>

#include "debug_log/debug_log.h"
#include "platform/files.h"
#include "platform/utc_time.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// The guard covers the map alone, not the files. Entries are not erased, so a reference to a mutex
// stays valid after the guard is released.
struct LockTable {
  std::mutex guard;
  std::map<std::string, std::mutex> locks;  // node-based: a lock never moves
};

LockTable& lock_table() {
  static LockTable* table = new LockTable();  // never destroyed: workers may still write at exit
  return *table;
}

std::string compact_time_stamp() {
  const platform::UtcDateTime now = platform::to_utc(std::chrono::system_clock::now());
  char stamp[32];
  // Gives, for example, "20250102T030405.045Z" for 45678901 ns past the second. It has no colons,
  // which Windows does not allow in file names.
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02u%02u%02u.%03uZ", now.year, now.month, now.day,
                now.hour, now.minute, now.second, now.nanosecond / 1000000u);
  return stamp;
}

// "<name>.unreadable-<stamp>", with "-2", "-3" ... when that name is taken.
fs::path aside_name(const fs::path& path) {
  const std::string base = text::path_to_utf8(path.filename()) + ".unreadable-" + compact_time_stamp();
  fs::path candidate = path.parent_path() / text::utf8_to_path(base);
  // Two files set aside within the same millisecond share a stamp, so the second gets "-2".
  for (int attempt = 2; platform::path_exists(candidate); ++attempt) {
    candidate = path.parent_path() / text::utf8_to_path(base + "-" + std::to_string(attempt));
  }
  return candidate;
}

// The process's own lock of one store file (by its path text).
std::mutex& own_lock(const fs::path& path) {
  LockTable& table = lock_table();
  std::lock_guard guard(table.guard);
  std::error_code failure;
  const fs::path absolute = fs::absolute(path, failure);
  // Normalising makes "data/./a.json" and "data/a.json" share one mutex. The caller locks it after
  // the guard is gone, so waiting for one file does not block the lookup of others.
  return table.locks[text::path_to_utf8((failure ? path : absolute).lexically_normal())];
}

}  // namespace

std::filesystem::path store_lock_file_path(const fs::path& path) {
  fs::path lock_file = path;
  lock_file += ".lock";
  return lock_file;
}

Result<StoreFileHold> hold_store_file_to_change(const fs::path& path) {
  // The mutex comes first, so threads of this process queue here and only one at a time asks for a
  // given lock file. If that request fails, the early return releases the mutex.
  StoreFileHold hold(std::unique_lock(own_lock(path)));
  Result<platform::FileLock> shared = platform::FileLock::acquire(store_lock_file_path(path));
  if (!shared) return shared.error();
  hold.m_shared.emplace(std::move(*shared));
  return hold;
}

StoreFileHold hold_store_file_to_read(const fs::path& path) {
  StoreFileHold hold(std::unique_lock(own_lock(path)));
  if (Result<platform::FileLock> shared = platform::FileLock::acquire(store_lock_file_path(path)))
    hold.m_shared.emplace(std::move(*shared));
  return hold;
}

Result<std::optional<std::string>> read_store_text(const fs::path& path) {
  if (!platform::path_exists(path)) return std::optional<std::string>();
  Result<std::string> bytes = platform::read_file(path);
  if (!bytes) return bytes.error();
  if (!text::is_valid_utf8(*bytes)) return Error("stream did not contain valid UTF-8");
  return std::optional<std::string>(std::move(*bytes));
}

SetAsideNote set_aside_unreadable_store(const fs::path& path, std::string reason) {
  SetAsideNote note{path, std::move(reason), std::nullopt, {}};
  // A file already gone needs no setting aside. The rename's own "no such
  // file" still covers a file that goes meanwhile where the C++ library
  // tells it (mingw's reports every failed rename as an I/O error).
  if (!platform::path_exists(path)) return note;
  const fs::path aside = aside_name(path);
  std::error_code failure;
  fs::rename(path, aside, failure);
  if (!failure) {
    // When the file vanished before the rename, neither field is set: failed() is false and
    // log_set_aside writes nothing.
    note.kept_as = aside;
  } else if (failure != std::errc::no_such_file_or_directory) {
    note.error = Error::from_os(failure.message(), failure.value()).chain();
  }
  return note;
}

void log_set_aside(const AppConfig& config, const SetAsideNote& note) {
  if (note.kept_as) {
    debug_log(config, "store.set_aside",
              "file=" + text::path_to_utf8(note.file) +
                  ", kept_as=" + text::path_to_utf8(note.kept_as->filename()) + ", reason=" + note.reason);
  } else if (note.failed()) {
    debug_log(config, "store.set_aside.error",
              "file=" + text::path_to_utf8(note.file) + ", reason=" + note.reason + ", error=" + note.error);
  }
}

Result<void> write_store_text(const fs::path& path, std::string_view text) {
  return platform::write_file_atomically(path, text);
}

}  // namespace lk
