// Whether a folder holds the game, and where its executable lies. Pure
// file-system tests: they change nothing and report no failure.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lk {

// The game's key in installed-games.json and in its registry and file names.
inline constexpr std::string_view kGameId = "emberwake";
inline constexpr std::string_view kGameExecutableName = "Emberwake.exe";
inline constexpr std::string_view kGameDataFolderName = "Emberwake_Data";
// The game's own programs, the older edition's second.
inline constexpr std::array<std::string_view, 2> kGameProgramNames = {kGameExecutableName, "EmberwakeH2.exe"};

// "Emberwake.exe", then "EmberwakeH2.exe", then the first "*.exe" whose name
// holds "embercore" (any letter case) in the folder's own listing.
std::optional<std::string> find_game_executable(std::string_view folder);

// find_game_executable() finds one, or "Emberwake_Data" exists in the folder.
bool is_game_folder(std::string_view folder);

// The game's own folder: it holds the game's program ("Emberwake.exe" or
// "EmberwakeH2.exe") or its data folder. A program that merely bears the
// family word in its name may be another game or a setup program: only the
// take-over of an older launcher's installation reads it as a sign
// (is_game_folder). Placing the game and lifting a folder to its parent
// ask this.
bool holds_the_game_itself(std::string_view folder);

// True for the names by which is_game_folder() knows a game folder: the
// game's executables and its data folder.
bool is_game_folder_mark(std::string_view name);

}  // namespace lk
