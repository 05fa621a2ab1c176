// Whether a folder holds the game, and where its executable lies. Pure
// file-system tests: they change nothing and report no failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lk {

// The game's key in installed-games.json and in its registry and file names.
inline constexpr std::string_view kGameId = "emberwake";
inline constexpr std::string_view kGameExecutableName = "Emberwake.exe";
inline constexpr std::string_view kGameDataFolderName = "Emberwake_Data";

// "Emberwake.exe", then "EmberwakeH2.exe", then the first "*.exe" whose name
// holds "embercore" (any letter case) in the folder's own listing.
std::optional<std::string> find_game_executable(std::string_view folder);

// find_game_executable() finds one, or "Emberwake_Data" exists in the folder.
bool is_game_folder(std::string_view folder);

// True for the names by which is_game_folder() knows a game folder: the
// game's executables and its data folder.
bool is_game_folder_mark(std::string_view name);

}  // namespace lk
