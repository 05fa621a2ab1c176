// "launch_game": starts the installed game as a detached process with the
// launcher's mode in its environment, after making sure it is not already
// running and writing its language, then leaves a watcher behind that
// reports the game's end, and hides the launcher window when the user's
// "minimizeToTray" setting is on.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/result.h"
#include "config/app_config.h"
#include "platform/clock.h"
#include "process/launch/game_watch.h"
#include "process/launch/game_watchers.h"
#include "shell/host.h"

namespace lk {

// The game's environment additions: "VANTOR_LAUNCHED_FROM_LAUNCHER"
// "true" and "MODE" the launcher's mode. Fails with "failed to launch game"
// (the system's error as cause).
Result<std::uint32_t> start_game_process(const AppConfig& config, const std::filesystem::path& executable,
                                         const std::filesystem::path& working_folder);

struct GameWatch {
  GameWatchTiming timing;
  platform::Clock& clock;
  // Called on the watcher's own thread once the game has ended.
  std::function<void()> on_ended;
  // Held from the running check until the game has ended: a second launch
  // meanwhile is refused with "game already running".
  std::shared_ptr<std::atomic<bool>> launched = std::make_shared<std::atomic<bool>>(false);
};

// The watcher runs among `watchers` (once they are stopped, the game still
// starts but is not watched). Fails with the stores' texts, "game not
// installed", "executable not found: {}", "game already running", the
// language's text, "failed to launch game", or (after the start, while the
// game runs and is watched) the settings file's text or the window's.
Result<void> launch_game(shell::Host& host, const AppConfig& config, GameWatchers& watchers, GameWatch watch);

}  // namespace lk
