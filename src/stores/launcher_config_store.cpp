/*
 * Loads and replaces the launcher settings as one JSON file, with the store file's hold around the
 * file access. Reading and writing both overwrite the language with the same constant, so neither
 * an edited file nor a caller's value gets through. Content that cannot be used is an error for a
 * reader, while a writer moves it aside and goes on.
 */
#include "stores/launcher_config_store.h"

#include "stores/store_file.h"

namespace lk {
namespace {

constexpr std::string_view kForcedLanguage = "ko";

// Whether the present file holds settings that a write would lose: the
// reason it cannot be read as settings, or none when it can (or is missing).
std::optional<std::string> unusable_content(const std::filesystem::path& path) {
  // A failed read gives a reason just as a failed parse does, so either one makes the writer set
  // the file aside.
  Result<std::optional<std::string>> text = read_store_text(path);
  if (!text) return text.error().chain();
  if (!*text) return std::nullopt;
  Result<records::LauncherConfig> settings = records::deserialize_launcher_config(**text);
  if (!settings) return settings.error().chain();
  return std::nullopt;
}

}  // namespace

std::filesystem::path launcher_config_path(const AppConfig& config) {
  return config.data_dir / "launcher-config.json";
}

records::LauncherConfig default_launcher_config() {
  records::LauncherConfig settings;
  settings.language = std::string(kForcedLanguage);
  settings.auto_login = false;
  settings.auto_start = false;
  settings.default_install_path = "";
  settings.download_limit_mbps = 0;
  settings.max_concurrent_downloads = 1;
  settings.minimize_to_tray = true;
  return settings;
}

Result<records::LauncherConfig> read_launcher_config(const AppConfig& config) {
  const std::filesystem::path path = launcher_config_path(config);
  // The hold ends with this lambda, so the parsing below runs without the lock.
  Result<std::optional<std::string>> text = [&] {
    StoreFileHold hold = hold_store_file_to_read(path);
    return read_store_text(path);
  }();
  if (!text) return text.error();
  if (!*text) return default_launcher_config();
  Result<records::LauncherConfig> settings = records::deserialize_launcher_config(**text);
  if (!settings) return settings.error();
  settings->language = std::string(kForcedLanguage);
  return settings;
}

Result<void> write_launcher_config(const AppConfig& config, const records::LauncherConfig& settings) {
  records::LauncherConfig copy = settings;
  copy.language = std::string(kForcedLanguage);
  const std::string text = records::serialize_launcher_config_pretty(copy);
  const std::filesystem::path path = launcher_config_path(config);
  std::optional<SetAsideNote> note;
  Result<void> written = [&]() -> Result<void> {
    Result<StoreFileHold> hold = hold_store_file_to_change(path);
    if (!hold) return hold.error();
    // Checked under the same hold as the write, so no other holder can change the file between the
    // two.
    if (std::optional<std::string> reason = unusable_content(path)) {
      note = set_aside_unreadable_store(path, std::move(*reason));
      // The old file could not be renamed, so leaving here keeps it from being overwritten.
      if (note->failed()) return Error(note->error);
    }
    return write_store_text(path, text);
  }();
  if (note) log_set_aside(config, *note);
  return written;
}

}  // namespace lk
