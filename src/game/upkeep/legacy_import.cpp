/*
 * Carries an older launcher's settings, user id and game installation into the current stores, and
 * later keeps the stored folders in step with the disk. Migration reads the old settings document
 * and the registry, changes one in-memory copy of the launcher settings, saves an adopted game
 * record, and writes the settings once near the end. The import normalizes the stored folders in
 * the same manner and writes only when something changed. In both, a store failure returns early,
 * before the settings are written.
 */
#include "game/upkeep/legacy_import.h"

#include <optional>

#include "game/game_info.h"
#include "game/lookup/game_folder.h"
#include "game/lookup/uninstall_entry.h"
#include "json/reader.h"
#include "platform/credentials/credential_entry.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/system_tools.h"
#include "stores/game_folder_normalization.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

constexpr std::string_view kDisplayName = "Emberwake";

// The older launcher's settings document, when one of its places holds JSON.
std::optional<json::Value> read_legacy_settings(const AppConfig& config) {
  for (const std::filesystem::path& place : legacy_settings_candidates(config)) {
    if (!platform::path_exists(place)) continue;
    Result<std::string> text = platform::read_file(place);
    // A file that cannot be read or is not UTF-8 ends the search, whereas one that is not valid
    // JSON only moves it on to the next place.
    if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
    Result<json::Value> document = json::parse(*text);
    if (document) return std::move(*document);
  }
  return std::nullopt;
}

// A member of the document as trimmed text; none when absent, of another
// type, or blank.
std::optional<std::string> trimmed_text(const std::optional<json::Value>& document, std::string_view key) {
  if (!document) return std::nullopt;
  const json::Value* value = document->find(key);
  const std::string* text = value ? value->as_string() : nullptr;
  if (!text) return std::nullopt;
  std::string trimmed(text::trim_unicode(*text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// None and false differ for the caller: a stored false replaces the current setting, while none
// leaves it alone.
std::optional<bool> boolean_member(const std::optional<json::Value>& document, std::string_view key) {
  if (!document) return std::nullopt;
  const json::Value* value = document->find(key);
  return value ? value->as_bool() : std::nullopt;
}

std::optional<std::string> registry_language(std::string_view mode) {
  for (const std::string& key : legacy_language_keys(mode)) {
    Result<platform::SystemToolOutput> query =
        platform::run_system_tool("reg", {"query", key, "/v", "Language"});
    // No result means that the tool itself did not run, so trying further keys is pointless. A
    // nonzero exit code, as for a missing key or value, only moves on to the next key.
    if (!query) return std::nullopt;
    if (query->exit_code != 0) continue;
    std::optional<std::string> value =
        parse_reg_query_value(text::to_valid_utf8(query->standard_output), "Language");
    if (!value) continue;
    std::string trimmed(text::trim_unicode(*value));
    if (!trimmed.empty()) return trimmed;
  }
  return std::nullopt;
}

// An empty string stands for "no executable found", so a record can be stored without one.
std::string executable_in(std::string_view folder) {
  return find_game_executable(folder).value_or(std::string());
}

// The record of an installation the older launcher leaves without one.
std::optional<records::InstalledGameInfo> adoptable_installation(const AppConfig& config,
                                                                 const std::optional<json::Value>& document) {
  // The folder from the old settings wins over the Windows uninstall entry, but only if it really
  // holds the game. A missing version becomes "0.0.0".
  if (std::optional<std::string> folder = trimmed_text(document, "installPath");
      folder && is_game_folder(*folder)) {
    const std::string version = trimmed_text(document, "gameVersion").value_or("0.0.0");
    return records::InstalledGameInfo{std::string(kGameId), *folder, version, executable_in(*folder)};
  }
  std::optional<records::InstalledGameInfo> entry = read_uninstall_entry(config, kGameId);
  // The entry may name a folder that no longer holds the game, so it is checked against the disk
  // as well.
  if (!entry || !is_game_folder(entry->install_path)) return std::nullopt;
  // The executable is looked up on disk again, replacing whatever the entry carried.
  entry->executable_path = executable_in(entry->install_path);
  return entry;
}

bool is_blank(std::string_view text) {
  return text::trim_unicode(text).empty();
}

}  // namespace

Result<void> write_system_credential(std::string_view service, std::string_view account,
                                     std::string_view secret) {
  Result<platform::CredentialEntry> entry =
      platform::CredentialEntry::open(std::string(service), std::string(account));
  if (!entry) return entry.error();
  return entry->write(secret);
}

std::filesystem::path legacy_migration_marker(const AppConfig& config) {
  return config.data_dir / ".legacy-migration-v1";
}

std::vector<std::filesystem::path> legacy_settings_candidates(const AppConfig& config) {
  std::vector<std::filesystem::path> places = {config.data_dir / "config.json"};
  const platform::EnvironmentValue app_data = platform::read_environment("APPDATA");
  // Without APPDATA only the file in the data folder is a candidate.
  if (app_data.status == platform::EnvironmentStatus::NotSet) return places;
  const std::filesystem::path root = text::utf8_to_path(app_data.bytes);
  const bool by_mode = config.mode != "live";
  // Both spellings are tried because they are different folders on a case-sensitive file system.
  // For mode "dev" the order is lklauncher/dev, lklauncher, LKLauncher/dev, LKLauncher; for "live"
  // only the two plain folders are tried.
  for (const char* launcher : {"lklauncher", "LKLauncher"}) {
    if (by_mode) places.push_back(root / launcher / text::utf8_to_path(config.mode) / "config.json");
    places.push_back(root / launcher / "config.json");
  }
  return places;
}

std::vector<std::string> legacy_language_keys(std::string_view mode) {
  const std::string base = "HKLM\\SOFTWARE\\Vantor\\Launcher";
  // "live" looks in the base key first and then in its own subkey. Another mode looks only in its
  // subkey, so it never picks up the language of the live launcher.
  if (mode == "live") return {base, base + "\\live"};
  return {base + "\\" + std::string(mode)};
}

Result<void> migrate_legacy_launcher(const AppConfig& config, const CredentialWriter& credentials) {
  const std::filesystem::path marker = legacy_migration_marker(config);
  if (platform::path_exists(marker)) return ok();
  const std::optional<json::Value> document = read_legacy_settings(config);
  // The current settings are the starting point, so whatever the older launcher does not supply
  // keeps its present value.
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return settings.error();
  bool changed = false;

  if (std::optional<std::string> language = trimmed_text(document, "language")) {
    settings->language = *language;
    changed = true;
  }
  if (std::optional<bool> auto_login = boolean_member(document, "vantor_auto_login")) {
    settings->auto_login = *auto_login;
    changed = true;
  }
  // The account name carries the mode, "user_id_dev" for "dev", which keeps the ids of different
  // modes apart. A failure to store the id does not stop the migration.
  if (std::optional<std::string> user_id = trimmed_text(document, "vantor_user_id")) {
    (void)credentials(kCredentialService, "user_id_" + config.mode, *user_id);
    changed = true;
  }
  // This runs after the settings file was applied, so a language in the registry overrides the one
  // from the file.
  if (std::optional<std::string> language = registry_language(config.mode)) {
    settings->language = *language;
    changed = true;
  }

  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, kGameId);
  if (!record) return record.error();
  const std::optional<std::string> legacy_folder = trimmed_text(document, "installPath");
  // An existing record is left untouched; the old folder serves only to fill a blank default.
  // Adoption is for the case without a record.
  if (*record) {
    if (legacy_folder && is_blank(settings->default_install_path)) {
      settings->default_install_path = *legacy_folder;
      changed = true;
    }
  } else if (std::optional<records::InstalledGameInfo> adopted = adoptable_installation(config, document)) {
    // This changes only the copy in memory. If saving the record fails, the function returns
    // before the settings are written, so no default is stored for a game that has no record.
    if (is_blank(settings->default_install_path)) settings->default_install_path = adopted->install_path;
    if (Result<void> saved = save_installed_game(config, *adopted); !saved) return saved.error();
    changed = true;
  }
  if (changed) {
    if (Result<void> written = write_launcher_config(config, *settings); !written) return written.error();
  }
  // Each early return above skips the marker, so the next start runs all the steps again. If the
  // record was already saved by then, that run takes the branch for an existing record.
  return platform::write_file_atomically(marker, "v1");
}

Result<void> import_legacy_game(const AppConfig& config) {
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return settings.error();
  bool changed = false;
  // A blank default means that no folder was chosen, so there is nothing to normalize.
  if (!is_blank(settings->default_install_path)) {
    std::string normalized = normalize_game_folder(settings->default_install_path);
    // Comparing first avoids rewriting the settings at every start when the path is already in its
    // normal form.
    if (normalized != settings->default_install_path) {
      settings->default_install_path = std::move(normalized);
      changed = true;
    }
  }
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, kGameId);
  if (!record) return record.error();
  if (*record) {
    records::InstalledGameInfo& installed = **record;
    // A copy is needed, because install_path is overwritten below and the old value is still
    // compared with the default folder afterwards.
    const std::string former = installed.install_path;
    std::string folder = normalize_game_folder(former);
    if (folder != former) {
      installed.install_path = folder;
      // The stored executable path belonged to the former folder, so it is looked up anew in the
      // new one.
      installed.executable_path = executable_in(folder);
      if (Result<void> saved = save_installed_game(config, installed); !saved) return saved.error();
      // An empty default, or one that still names the former folder, follows the record; a
      // different one is kept.
      if (settings->default_install_path.empty() || settings->default_install_path == former) {
        settings->default_install_path = folder;
      }
      changed = true;
      if (is_game_folder(folder)) {
        const std::string version =
            installed.installed_version.empty() ? "0.0.0" : installed.installed_version;
        register_uninstall_entry(config, kDisplayName, version, folder, 0);
      }
    }
  }
  // One write covers both a normalized default and a moved record.
  if (changed) return write_launcher_config(config, *settings);
  return ok();
}

}  // namespace lk
