#include "game/upkeep/game_uninstall.h"

#include "debug_log/debug_log.h"
#include "game/lookup/installed_entries_removal.h"
#include "game/lookup/protected_folder.h"
#include "game/lookup/uninstall_entry.h"
#include "game/traces/game_traces.h"
#include "platform/program_files.h"
#include "platform/real_path.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"

namespace lk {
namespace {

// The recorded folder with links and junctions resolved; as recorded when
// relative (protected) or when it cannot be resolved.
std::filesystem::path real_folder(const std::string& install_path) {
  const std::filesystem::path recorded = text::utf8_to_path(install_path);
  if (!recorded.is_absolute()) return recorded;
  return platform::real_path(recorded).value_or(recorded);
}

// Clears the default only when it matches the removed path exactly, so a default that names
// another folder survives and the settings are not rewritten.
Result<void> forget_default_install_path(const AppConfig& config, std::string_view install_path) {
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return settings.error();
  if (settings->default_install_path != install_path) return ok();
  settings->default_install_path.clear();
  return write_launcher_config(config, *settings);
}

}  // namespace

Error remove_install_folder_context(std::string_view folder, Error cause) {
  return Error("failed to remove install folder: " + std::string(folder), std::move(cause));
}

Result<void> uninstall_installed_game(const AppConfig& config, std::string_view game_id) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, game_id);
  if (!record) return record.error();
  if (!*record) return Error("installed game not found");
  const std::string install_path = (*record)->install_path;
  const std::filesystem::path folder = real_folder(install_path);

  clean_game_data(config, game_id);
  if (std::optional<std::string> reason = reason_to_protect_folder(folder)) {
    debug_log(config, "uninstall.folder_kept", "folder=" + install_path + ", reason=" + *reason);
  } else {
    Result<std::size_t> kept = remove_installed_entries(folder, platform::program_file_name("uninstall"));
    if (!kept) return remove_install_folder_context(install_path, kept.error());
    if (*kept != 0)
      debug_log(config, "uninstall.entries_kept", kept_entries_text(*kept, text::path_to_utf8(folder)));
  }
  delete_uninstall_entries(config, install_path);
  if (const std::string real = text::path_to_utf8(folder); real != install_path)
    delete_uninstall_entries(config, real);
  if (Result<void> removed = remove_installed_game(config, game_id); !removed) return removed.error();
  return forget_default_install_path(config, install_path);
}

}  // namespace lk
