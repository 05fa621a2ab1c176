/*
 * Appends cleaned lines to a log file while a switch is on, and writes or removes the marker file
 * that is one of the switches. A message goes through the enabled check to append_line, which
 * masks and escapes it before taking the lock. The file is opened and closed again for each line,
 * so no stream is shared between calls.
 */
#include "debug_log/debug_log.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <system_error>

#include "config/process_arguments.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/utc_time.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// One process-wide lock, never destroyed, held for the whole writing of a line.
std::mutex& log_lock() {
  // Left allocated on purpose, so a line logged from a static object's destructor at exit still
  // finds a live mutex.
  static std::mutex* lock = new std::mutex();
  return *lock;
}

bool environment_switch_on() {
  const std::optional<std::string> value = platform::environment_text("LK_LAUNCHER_DEBUG");
  if (!value) return false;
  // Only these exact spellings count: "True" or "on" leaves the switch off.
  for (std::string_view on : {"true", "TRUE", "yes", "YES", "1"}) {
    if (*value == on) return true;
  }
  return false;
}

bool argument_switch_on() {
  for (const std::string& arg : process_arguments()) {
    if (arg == "--lk-debug") return true;
  }
  return false;
}

void append_line(const AppConfig& config, std::string_view event, std::string_view message) {
  // Masked first: a line break still ends a secret's value there.
  const std::string shown = escape_control_characters(mask_secrets(message));
  std::lock_guard guard(log_lock());
  const fs::path path = debug_log_path(config);
  std::error_code ignored;
  // A failure here is not reported; without the folder the open below fails and the line is
  // dropped.
  fs::create_directories(path.parent_path(), ignored);
  // Opened from the path itself: a file name in the system's code page
  // could not name every folder.
  std::ofstream file;
  // Buffering is turned off before the open, because some standard libraries ignore the request on
  // an open file.
  file.rdbuf()->pubsetbuf(nullptr, 0);
  file.open(path, std::ios::binary | std::ios::app);
  if (!file) return;
  std::string line(1, '[');
  line += platform::format_rfc3339_utc(std::chrono::system_clock::now());
  line += "] [";
  line.append(event);
  line += "] ";
  line += shown;
  line += '\n';
  file.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace

fs::path debug_log_path(const AppConfig& config) {
  return config.data_dir / "logs" / "launcher-debug.log";
}

fs::path debug_marker_path(const AppConfig& config) {
  return config.data_dir / ".debug-enabled";
}

bool debug_switch_given() {
  return environment_switch_on() || argument_switch_on();
}

bool is_debug_enabled(const AppConfig& config) {
  // The disk is asked for the marker only when neither other switch is given.
  return debug_switch_given() || platform::path_exists(debug_marker_path(config));
}

void debug_log(const AppConfig& config, std::string_view event, std::string message) {
  debug_log_str(config, event, message);
}

void debug_log_str(const AppConfig& config, std::string_view event, std::string_view message) {
  if (!is_debug_enabled(config)) return;
  append_line(config, event, message);
}

Result<void> set_debug_marker(const AppConfig& config, bool enabled) {
  const fs::path marker = debug_marker_path(config);
  if (enabled) return platform::write_file_atomically(marker, "enabled");
  if (!platform::path_exists(marker)) return ok();
  std::error_code failure;
  // If the marker vanishes after the check above, remove sets no error code and the call still
  // succeeds.
  fs::remove(marker, failure);
  if (failure) return Error::from_os(failure.message(), failure.value());
  return ok();
}

}  // namespace lk
