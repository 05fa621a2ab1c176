#include "game/traces/game_traces.h"

#include <array>
#include <system_error>

#include "game/traces/game_language.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/system_tools.h"
#include "platform/tree_removal.h"
#include "platform/windows_path.h"
#include "text/path_text.h"

namespace lk {
namespace {

// The product names the traces carry: the game's, and its Korean edition's.
constexpr std::array<std::string_view, 2> kProductNames = {"Emberwake", "엠버코어H2"};
constexpr std::string_view kMaker = "Vantor";

void remove_folder_if_present(const std::filesystem::path& folder) {
  if (platform::path_exists(folder)) (void)platform::remove_tree(folder);
}

void remove_file_if_present(const std::filesystem::path& file) {
  if (!platform::path_exists(file)) return;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace

void purge_game_traces(std::string_view game_id) {
  if (!platform::is_safe_file_name(game_id)) return;
  (void)platform::run_system_tool("reg", {"delete", launcher_game_key(game_id), "/f"});
  // Without a value name, "reg delete" drops the entire key, so all preferences under it go, not
  // just the language.
  for (std::string_view product : kProductNames)
    (void)platform::run_system_tool("reg", {"delete", player_prefs_key(product), "/f"});

  if (Result<std::filesystem::path> profile = platform::known_folder(platform::KnownFolder::Profile)) {
    const std::filesystem::path local_low = *profile / "AppData" / "LocalLow";
    for (std::string_view product : kProductNames) {
      remove_folder_if_present(local_low / text::utf8_to_path(kMaker) / text::utf8_to_path(product));
      // The second layout joins both names into one folder, such as "Unity/Vantor_Emberwake".
      remove_folder_if_present(local_low / "Unity" /
                               text::utf8_to_path(std::string(kMaker) + "_" + std::string(product)));
    }
  }
  if (Result<std::filesystem::path> roaming = platform::known_folder(platform::KnownFolder::RoamingAppData)) {
    // No configuration reaches this function, so it tries a fixed set of folders; clean_game_data
    // adds the one the configuration names.
    const std::filesystem::path launcher = *roaming / "LKLauncher";
    const std::filesystem::path settings = text::utf8_to_path(std::string(game_id) + "-settings.json");
    for (const std::filesystem::path& folder :
         {launcher, launcher / "review", launcher / "dev", launcher / "live"})
      remove_file_if_present(folder / settings);
  }
}

void clean_game_data(const AppConfig& config, std::string_view game_id) {
  purge_game_traces(game_id);
  // The purge returns nothing, so its refusal of a bad id is not visible here and the check has to
  // be repeated before the id enters a path.
  if (!platform::is_safe_file_name(game_id)) return;
  remove_file_if_present(game_settings_path(config, game_id));
}

}  // namespace lk
