// Verification and update of an installed game against the file list of
// the version the content delivery network offers: the listed files that
// are missing or differ are downloaded one by one and moved into place
// after their SHA-256 check, and the installation is then recorded with the
// new version. Progress goes out as "operation-state-update" events of type
// "update"; the caller sends the closing event.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "game/game_service.h"
#include "patch/operation_events.h"
#include "patch/update/local_file_scan.h"
#include "platform/clock.h"
#include "records/game.h"

namespace lk {

struct GameUpdateRun {
  const GameService& service;
  // The waits between download attempts and the progress figures' time.
  platform::Clock& clock;
  OperationEvents& events;
  std::size_t hash_threads = default_hash_threads();
};

// Clears the cancel flag, then brings the local installation
// (game/local_installation.h: the recorded one, or the game found in the
// default install folder) to `remote`'s version. The page-facing texts: "game not installed",
// "operation cancelled", the file list's request error, "failed to decode
// game update manifest", a folder's system error, "failed to update game
// file: {}" (the listed path) and the recording's texts. Failures after the
// file list was asked for are logged under "game.update.error" with their
// whole chain.
Result<void> run_game_update(const GameUpdateRun& run, const records::GameInfo& remote);

}  // namespace lk
