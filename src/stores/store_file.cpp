#include "stores/store_file.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <system_error>

#include "debug_log/debug_log.h"
#include "platform/files.h"
#include "platform/utc_time.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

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
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02u%02u%02u.%03uZ", now.year, now.month, now.day,
                now.hour, now.minute, now.second, now.nanosecond / 1000000u);
  return stamp;
}

// "<name>.unreadable-<stamp>", with "-2", "-3" ... when that name is taken.
fs::path aside_name(const fs::path& path) {
  const std::string base = path.filename().string() + ".unreadable-" + compact_time_stamp();
  fs::path candidate = path.parent_path() / base;
  for (int attempt = 2; platform::path_exists(candidate); ++attempt) {
    candidate = path.parent_path() / (base + "-" + std::to_string(attempt));
  }
  return candidate;
}

}  // namespace

std::mutex& store_file_lock(const fs::path& path) {
  LockTable& table = lock_table();
  std::lock_guard guard(table.guard);
  std::error_code failure;
  const fs::path absolute = fs::absolute(path, failure);
  return table.locks[(failure ? path : absolute).lexically_normal().string()];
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
  const fs::path aside = aside_name(path);
  std::error_code failure;
  fs::rename(path, aside, failure);
  if (failure) {
    note.error = Error::from_os(failure.message(), failure.value()).chain();
  } else {
    note.kept_as = aside;
  }
  return note;
}

void log_set_aside(const AppConfig& config, const SetAsideNote& note) {
  if (note.kept_as) {
    debug_log(config, "store.set_aside",
              "file=" + note.file.string() + ", kept_as=" + note.kept_as->filename().string() +
                  ", reason=" + note.reason);
  } else {
    debug_log(config, "store.set_aside.error",
              "file=" + note.file.string() + ", reason=" + note.reason + ", error=" + note.error);
  }
}

Result<void> write_store_text(const fs::path& path, std::string_view text) {
  return platform::write_file_atomically(path, text);
}

}  // namespace lk
