#include "uninstaller/installed_games_pruning.h"

#include <optional>
#include <string>

#include "json/reader.h"
#include "json/writer.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/path_rules.h"
#include "stores/store_file.h"
#include "text/unicode_text.h"

namespace lk::uninstaller {
namespace {

namespace fs = std::filesystem;

// The file's object, or none when it is missing, unreadable or not one
// JSON object.
std::optional<json::Value::Object> read_games_object(const fs::path& file) {
  Result<std::optional<std::string>> text = read_store_text(file);
  if (!text || !*text) return std::nullopt;
  Result<json::Value> value = json::parse(**text);
  if (!value || !value->is_object()) return std::nullopt;
  return std::move(*value->as_object());
}

// The folder as the files would spell it: text that is not UTF-8 compares
// with U+FFFD in its place.
std::string folder_text(std::string_view install_dir) {
  return text::to_valid_utf8(install_dir);
}

}  // namespace

std::optional<fs::path> launcher_data_root() {
  Result<fs::path> roaming = platform::known_folder(platform::KnownFolder::RoamingAppData);
  if (!roaming) return std::nullopt;
  return *roaming / "LKLauncher";
}

std::vector<fs::path> installed_games_files() {
  const std::optional<fs::path> root = launcher_data_root();
  if (!root) return {};
  std::vector<fs::path> files;
  for (const fs::path& folder : {*root, *root / "review", *root / "dev", *root / "live"})
    files.push_back(folder / "installed-games.json");
  return files;
}

bool take_entry_for_install_dir(const json::Value& member, std::string_view install_dir) {
  const json::Value* path = member.find("installPath");
  if (path == nullptr || !path->is_string()) return false;
  return platform::same_path_text(*path->as_string(), install_dir);
}

void prune_installed_games(std::string_view install_dir) {
  const std::string folder = folder_text(install_dir);
  for (const fs::path& file : installed_games_files()) {
    // A missing file stays missing, without a lock file beside it either.
    if (!platform::path_exists(file)) continue;
    // Held against the launcher, which may change the same file meanwhile.
    Result<StoreFileHold> hold = hold_store_file_to_change(file);
    if (!hold) continue;
    std::optional<json::Value::Object> games = read_games_object(file);
    if (!games) continue;
    const std::size_t removed = std::erase_if(
        *games, [&](const auto& member) { return take_entry_for_install_dir(member.second, folder); });
    if (removed == 0) continue;
    (void)write_store_text(file, json::to_json_pretty(json::Value(std::move(*games))));
  }
}

}  // namespace lk::uninstaller
