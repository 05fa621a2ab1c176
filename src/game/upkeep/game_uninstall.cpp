#include "game/upkeep/game_uninstall.h"

#include <array>
#include <system_error>

#include "debug_log/debug_log.h"
#include "game/lookup/game_folder.h"
#include "game/lookup/uninstall_entry.h"
#include "game/traces/game_traces.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"

namespace lk {
namespace {

std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

// True when `inner` is `outer` or lies below it.
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto inner_it = inner.begin();
  for (const std::filesystem::path& part : outer) {
    if (part.empty()) continue;  // the empty last component of a trailing separator
    if (inner_it == inner.end() || *inner_it != part) return false;
    ++inner_it;
  }
  return true;
}

std::vector<std::filesystem::path> known_folders() {
  std::vector<std::filesystem::path> folders = {platform::temp_folder()};
  constexpr std::array kinds = {platform::KnownFolder::Profile, platform::KnownFolder::RoamingAppData,
                                platform::KnownFolder::LocalAppData, platform::KnownFolder::LocalLow};
  for (platform::KnownFolder kind : kinds) {
    if (Result<std::filesystem::path> folder = platform::known_folder(kind))
      folders.push_back(resolved(*folder));
  }
  return folders;
}

Result<void> forget_default_install_path(const AppConfig& config, std::string_view install_path) {
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return settings.error();
  if (settings->default_install_path != install_path) return ok();
  settings->default_install_path.clear();
  return write_launcher_config(config, *settings);
}

}  // namespace

std::optional<std::string> reason_to_keep_folder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return "not an absolute path";
  const std::filesystem::path target = resolved(folder);
  if (!target.has_relative_path()) return "a drive root";
  for (const std::filesystem::path& known : known_folders()) {
    if (is_within(known, target)) return "a system folder or one that holds it (" + known.string() + ")";
  }
  if (!is_game_folder(folder.string())) return "not a game folder";
  return std::nullopt;
}

Error remove_install_folder_context(std::string_view folder, Error cause) {
  return Error("failed to remove install folder: " + std::string(folder), std::move(cause));
}

Result<void> uninstall_installed_game(const AppConfig& config, std::string_view game_id) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, game_id);
  if (!record) return record.error();
  if (!*record) return Error("installed game not found");
  const std::string install_path = (*record)->install_path;
  const std::filesystem::path folder(install_path);

  clean_game_data(config, game_id);
  if (platform::path_exists(folder)) {
    if (std::optional<std::string> reason = reason_to_keep_folder(folder)) {
      debug_log(config, "uninstall.folder_kept", "folder=" + install_path + ", reason=" + *reason);
    } else {
      std::error_code error;
      std::filesystem::remove_all(folder, error);
      if (error) return remove_install_folder_context(install_path, platform::os_error(error.value()));
    }
  }
  delete_uninstall_entries(config, install_path);
  if (Result<void> removed = remove_installed_game(config, game_id); !removed) return removed.error();
  return forget_default_install_path(config, install_path);
}

}  // namespace lk
