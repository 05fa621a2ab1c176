// Where the game lies on this machine and which version it is, as the
// game's state and its verification see it.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "config/app_config.h"

namespace lk {

struct LocalInstallation {
  std::string folder;   // normalised; when absolute, links and junctions resolved
  std::string version;  // as recorded; may be empty
};

// The installation record's folder and version. Without a record, the
// default install folder with version "0.0.0", but only when that folder
// holds this game's own program or data folder (holds_the_game_itself; an
// older launcher's installation, say): an empty folder or the user's own,
// even one with a program bearing the family word, is no installation. None without either; an unreadable
// or missing launcher-config.json counts as naming no folder. Fails only
// when installed-games.json cannot be read.
Result<std::optional<LocalInstallation>> find_local_installation(const AppConfig& config);

}  // namespace lk
