#include "stores/installed_games_store.h"

#include "game/lookup/uninstall_entry.h"
#include "platform/files.h"
#include "stores/store_file.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

struct LoadedGames {
  bool present = false;       // the file exists
  bool parsed = false;        // its content is a valid map
  std::string parse_failure;  // why it is not, when present and unparsed
  records::InstalledGames games;
};

// The file's records; a file that does not parse counts as empty.
Result<LoadedGames> load_games(const fs::path& path) {
  Result<std::optional<std::string>> text = read_store_text(path);
  if (!text) return text.error();
  LoadedGames loaded;
  if (!*text) return loaded;
  loaded.present = true;
  Result<records::InstalledGames> games = records::deserialize_installed_games(**text);
  if (games) {
    loaded.parsed = true;
    loaded.games = std::move(*games);
  } else {
    loaded.parse_failure = games.error().chain();
  }
  return loaded;
}

// Loads, changes and rewrites the file under its lock; a file that does not
// parse is set aside first and logged once the lock is released.
template <typename Change>
Result<void> change_games(const AppConfig& config, bool create_when_missing, Change change) {
  const fs::path path = installed_games_path(config);
  // A missing file that is to stay missing needs no lock file either.
  if (!create_when_missing && !platform::path_exists(path)) return ok();
  std::optional<SetAsideNote> note;
  Result<void> written = [&]() -> Result<void> {
    Result<StoreFileHold> hold = hold_store_file_to_change(path);
    if (!hold) return hold.error();
    Result<LoadedGames> loaded = load_games(path);
    if (!loaded) return loaded.error();
    if (!loaded->present && !create_when_missing) return ok();
    if (loaded->present && !loaded->parsed) {
      note = set_aside_unreadable_store(path, loaded->parse_failure);
      if (note->failed()) return Error(note->error);
    }
    change(loaded->games);
    return write_store_text(path, records::serialize_installed_games_pretty(loaded->games));
  }();
  if (note) log_set_aside(config, *note);
  return written;
}

}  // namespace

fs::path installed_games_path(const AppConfig& config) {
  return config.data_dir / "installed-games.json";
}

Result<std::optional<records::InstalledGameInfo>> read_installed_game(const AppConfig& config,
                                                                      std::string_view game_id) {
  const fs::path path = installed_games_path(config);
  Result<LoadedGames> loaded = [&] {
    StoreFileHold hold = hold_store_file_to_read(path);
    return load_games(path);
  }();
  if (!loaded) return loaded.error();
  const auto found = loaded->games.find(std::string(game_id));
  if (found != loaded->games.end()) return std::optional<records::InstalledGameInfo>(found->second);
  return read_uninstall_entry(config, game_id);
}

Result<void> save_installed_game(const AppConfig& config, const records::InstalledGameInfo& info) {
  return change_games(config, true, [&](records::InstalledGames& games) { games[info.game_id] = info; });
}

Result<void> remove_installed_game(const AppConfig& config, std::string_view game_id) {
  return change_games(config, false,
                      [&](records::InstalledGames& games) { games.erase(std::string(game_id)); });
}

}  // namespace lk
