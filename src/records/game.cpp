/*
 * Binds the shared JSON templates to the game records as plain functions. Input arrives as a
 * parsed value, a command argument, a reader position or a whole text, and each reader returns
 * either a complete record or an error. The writers return the text alone.
 */
#include "records/game.h"

#include "records/json_form.h"

namespace lk::records {

Result<GameInfo> game_info_from_value(const json::Value& value) {
  return from_json_value<GameInfo>(value);
}

// Counts from zero in schema order: "version" gives 1, and "uncompressedSizeMB" and its alias
// "uncompressedSizeMb" both give 4. An unknown key gives none.
std::optional<std::size_t> game_info_field_index(std::string_view key) {
  return field_index<GameInfo>(key);
}

std::string game_info_expecting() {
  return type_name<GameInfo>();
}

std::string game_info_to_json(const GameInfo& info) {
  return to_json(info);
}

Result<InstallGameRequest> install_game_request_from_command_arg(const json::Value& args) {
  return command_arg<InstallGameRequest>(args, "install_game", "request");
}

std::string install_game_request_expecting() {
  return type_name<InstallGameRequest>();
}

Result<InstalledGameInfo> deserialize_installed_game_info(json::Reader& reader) {
  return from_json_reader<InstalledGameInfo>(reader);
}

std::string installed_game_info_expecting() {
  return type_name<InstalledGameInfo>();
}

std::string serialize_installed_game_info_pretty(const InstalledGameInfo& info, int indent_level) {
  return to_json_pretty(info, indent_level);
}

Result<InstalledGames> deserialize_installed_games(std::string_view text) {
  return from_json_text<InstalledGames>(text);
}

std::string serialize_installed_games_pretty(const InstalledGames& games) {
  return to_json_pretty(games);
}

}  // namespace lk::records
