// The game's language: an index among the player preferences that the
// game's engine (Unity) keeps in the registry, plus the launcher's own two
// copies (a per-game settings file in the data folder and a "Language"
// value under the launcher's per-game key). The language is always Korean.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"

namespace lk {

inline constexpr std::string_view kGameLanguage = "ko";

// The engine's index for a language code, after trimming, folding to small
// letters and turning "-" into "_": ko 0, en 1, sc/zh_cn 2, tc/zh_tw 3, th 4,
// ar/ae 5, fr 6, de 7, ru 8; anything else 0.
std::uint32_t player_prefs_language_index(std::string_view code);

// The engine's registry value name of a preference: the name, "_h", and the
// decimal 32-bit XOR form of Bernstein's hash of its bytes
// ("Language_h3872303031").
std::string player_prefs_value_name(std::string_view preference);

// "HKCU\Software\Vantor\Games\{game_id}": the launcher's per-game key.
std::string launcher_game_key(std::string_view game_id);
// "HKCU\Software\Vantor\{product}": the engine's player-preferences key.
std::string player_prefs_key(std::string_view product);

// "{data_dir}/{game_id}-settings.json".
std::filesystem::path game_settings_path(const AppConfig& config, std::string_view game_id);

// Writes the index of `code` as the engine's DWORD. Fails with "failed to
// write game language to Unity PlayerPrefs" only when reg cannot be started;
// what reg reports is not looked at.
Result<void> write_unity_language(std::string_view code);

// The settings file {"language": "ko"} (replaced whole, atomically), the
// launcher key's "Language" value (best effort) and the engine's index.
// Fails with the system's text when the settings file cannot be written,
// and then writes nothing to the registry.
Result<void> store_game_language(const AppConfig& config, std::string_view game_id);

}  // namespace lk
