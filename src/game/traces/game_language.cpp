/*
 * Stores the game's language in three places: a settings file, the launcher's registry key and the
 * key of Unity's PlayerPrefs. store_game_language writes them in that order; a failure of the file
 * or of PlayerPrefs is returned, one of the launcher's key is not. The helpers above it build the
 * keys, the value name and the language number that these writes use.
 */
#include "game/traces/game_language.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "debug_log/debug_log.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/system_tools.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

constexpr std::string_view kMaker = "Vantor";
constexpr std::string_view kProduct = "Emberwake";
constexpr std::string_view kLanguageEvent = "game.language.warning";

// Codes are stored in folded form, lower case with "_", because the lookup compares them exactly.
// Several codes may share a number, as "sc" and "zh_cn" do with 2.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 12> kLanguageIndex = {{
    {"ko", 0},
    {"en", 1},
    {"sc", 2},
    {"zh_cn", 2},
    {"tc", 3},
    {"zh_tw", 3},
    {"th", 4},
    {"ar", 5},
    {"ae", 5},
    {"fr", 6},
    {"de", 7},
    {"ru", 8},
}};

Result<platform::SystemToolOutput> reg_add(const std::string& key, std::string_view name,
                                           std::string_view type, std::string_view data) {
  return platform::run_system_tool(
      "reg", {"add", key, "/v", std::string(name), "/t", std::string(type), "/d", std::string(data), "/f"});
}

}  // namespace

std::uint32_t player_prefs_language_index(std::string_view code) {
  // Trimming, lower case and "_" for "-" bring a code to the table's form: " ZH-CN " becomes
  // "zh_cn" and gives 2.
  std::string folded = text::unicode_lower(text::trim_unicode(code));
  std::replace(folded.begin(), folded.end(), '-', '_');
  for (const auto& [name, index] : kLanguageIndex) {
    if (name == folded) return index;
  }
  // An unknown or empty code gets the same number as "ko".
  return 0;
}

// Unity stores a preference in the registry under its name, "_h" and a hash of the name. For "A"
// that is 5381 * 33 = 177573, xor 65 = 177636, so "A_h177636". The product wraps at 32 bits, and
// the cast keeps a byte above 127 from being sign-extended.
std::string player_prefs_value_name(std::string_view preference) {
  std::uint32_t hash = 5381;
  for (char byte : preference)
    hash = (hash * 33u) ^ static_cast<std::uint8_t>(byte);
  return std::string(preference) + "_h" + std::to_string(hash);
}

std::string launcher_game_key(std::string_view game_id) {
  return "HKCU\\Software\\" + std::string(kMaker) + "\\Games\\" + std::string(game_id);
}

std::string player_prefs_key(std::string_view product) {
  return "HKCU\\Software\\" + std::string(kMaker) + "\\" + std::string(product);
}

std::filesystem::path game_settings_path(const AppConfig& config, std::string_view game_id) {
  return config.data_dir / text::utf8_to_path(std::string(game_id) + "-settings.json");
}

Result<void> write_unity_language(std::string_view code) {
  Result<platform::SystemToolOutput> written =
      reg_add(player_prefs_key(kProduct), player_prefs_value_name("Language"), "REG_DWORD",
              std::to_string(player_prefs_language_index(code)));
  if (!written) return Error("failed to write game language to Unity PlayerPrefs", written.error());
  // The first test catches a reg.exe that did not run, this one a run that failed; both give the
  // same outer message with a different cause.
  if (std::optional<std::string> failure = platform::system_tool_failure(*written))
    return Error("failed to write game language to Unity PlayerPrefs", Error("reg.exe " + *failure));
  return ok();
}

Result<void> store_game_language(const AppConfig& config, std::string_view game_id) {
  const std::filesystem::path settings = game_settings_path(config, game_id);
  std::error_code error;
  // The file's folder must exist before the write; one that is already there is no error.
  std::filesystem::create_directories(settings.parent_path(), error);
  if (error) return platform::os_error(error.value());
  const std::string content = "{\n  \"language\": \"" + std::string(kGameLanguage) + "\"\n}";
  // Returning here leaves both registry keys untouched when the file cannot be saved.
  if (Result<void> saved = platform::write_file_atomically(settings, content); !saved) return saved.error();
  // The launcher's own copy of the language: a failure costs the game
  // nothing, so it is only logged.
  Result<platform::SystemToolOutput> copied =
      reg_add(launcher_game_key(game_id), "Language", "REG_SZ", kGameLanguage);
  if (!copied) {
    debug_log(config, kLanguageEvent, "failed to invoke reg.exe for Language: " + copied.error().chain());
  } else if (std::optional<std::string> failure = platform::system_tool_failure(*copied)) {
    debug_log(config, kLanguageEvent, "reg.exe failed for Language: " + *failure);
  }
  return write_unity_language(kGameLanguage);
}

}  // namespace lk
