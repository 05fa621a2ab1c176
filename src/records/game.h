// The game's records: the remote game information, the install request and
// the record of one installation (the values of installed-games.json).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/result.h"
#include "json/reader.h"
#include "json/value.h"
#include "records/schema.h"

namespace lk::records {

struct GameInfo {
  std::string game_title;
  std::string version;
  std::string executable_name;
  std::string zip_file_name;
  std::uint64_t uncompressed_size_mb = 0;
  std::optional<std::string> banner_url;
  std::optional<std::string> hero_url;
  std::optional<std::string> icon_url;
};

template <>
struct Schema<GameInfo> {
  static constexpr std::string_view name = "GameInfo";
  static constexpr auto fields = std::tuple{
      field("gameTitle", &GameInfo::game_title),
      field("version", &GameInfo::version),
      field("executableName", &GameInfo::executable_name),
      field("zipFileName", &GameInfo::zip_file_name),
      field("uncompressedSizeMB", &GameInfo::uncompressed_size_mb, "uncompressedSizeMb"),
      defaulted_field("bannerUrl", &GameInfo::banner_url),
      defaulted_field("heroUrl", &GameInfo::hero_url),
      defaulted_field("iconUrl", &GameInfo::icon_url),
  };
};

struct InstallGameRequest {
  std::string install_path;
  GameInfo game_info;
};

template <>
struct Schema<InstallGameRequest> {
  static constexpr std::string_view name = "InstallGameRequest";
  static constexpr auto fields = std::tuple{
      field("installPath", &InstallGameRequest::install_path),
      field("gameInfo", &InstallGameRequest::game_info),
  };
};

struct InstalledGameInfo {
  std::string game_id;
  std::string install_path;
  std::string installed_version;
  std::string executable_path;
};

template <>
struct Schema<InstalledGameInfo> {
  static constexpr std::string_view name = "InstalledGameInfo";
  static constexpr auto fields = std::tuple{
      field("gameId", &InstalledGameInfo::game_id),
      field("installPath", &InstalledGameInfo::install_path),
      field("installedVersion", &InstalledGameInfo::installed_version),
      field("executablePath", &InstalledGameInfo::executable_path),
  };
};

// installed-games.json: game id to installation; a repeated id keeps its last record.
using InstalledGames = std::map<std::string, InstalledGameInfo, std::less<>>;

// GameInfo from a parsed value: an object or an array, else the invalid-type
// error expecting "struct GameInfo".
Result<GameInfo> game_info_from_value(const json::Value& value);
std::optional<std::size_t> game_info_field_index(std::string_view key);
std::string game_info_expecting();
std::string game_info_to_json(const GameInfo& info);

// The argument "request" of "install_game".
Result<InstallGameRequest> install_game_request_from_command_arg(const json::Value& args);
std::string install_game_request_expecting();

// One value of installed-games.json at the reader's position.
Result<InstalledGameInfo> deserialize_installed_game_info(json::Reader& reader);
std::string installed_game_info_expecting();
// Pretty form at the indent level of the map that holds it.
std::string serialize_installed_game_info_pretty(const InstalledGameInfo& info, int indent_level);

// The whole installed-games.json text, and its pretty form.
Result<InstalledGames> deserialize_installed_games(std::string_view text);
std::string serialize_installed_games_pretty(const InstalledGames& games);

}  // namespace lk::records
