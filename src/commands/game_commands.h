// The commands that act on the installed game as a whole: its language,
// its start, its removal, and the start of the launcher's own uninstaller.
#pragma once

#include "base/result.h"
#include "config/app_config.h"
#include "process/launch/game_launch.h"
#include "records/progress.h"
#include "shell/host.h"
#include "state/app_state.h"

namespace lk {

// The argument is read but not used: the game's language is always "ko".
Result<void> set_game_language(const AppConfig& config);

// Starts the game and its watcher among `watchers`, which emits
// "game-ended" with "readyToPlay" to the page once the game has gone.
Result<void> launch_game_command(shell::Host& host, const AppState& state, GameWatchers& watchers,
                                 const GameWatchTiming& timing, platform::Clock& clock);

// Refused with "game is running; stop the game before uninstalling" while
// the game runs, and with "game operation in progress" while an
// installation, verification or update runs; otherwise the whole removal,
// answering "notInstalled".
Result<records::GameState> uninstall_game(AppState& state);

// Starts the launcher's own uninstaller beside the launcher, or fails with
// "launcher uninstaller was not found".
Result<void> uninstall_launcher(const AppConfig& config);

}  // namespace lk
