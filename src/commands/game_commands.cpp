/*
 * Connects the page's game-wide commands to the modules that do the work and turns their outcomes
 * into events and results. The AppState passed in supplies the process settings used to detect and
 * start the game, and the operation slot that a removal occupies.
 */
#include "commands/game_commands.h"

#include "game/game_info.h"
#include "game/program_search.h"
#include "game/traces/game_language.h"
#include "game/upkeep/game_uninstall.h"
#include "platform/process.h"
#include "process/game_process.h"
#include "records/progress.h"

namespace lk {

Result<void> set_game_language(const AppConfig& config) {
  return store_game_language(config, kGameId);
}

Result<void> launch_game_command(shell::Host& host, const AppState& state, GameWatchers& watchers,
                                 const GameWatchTiming& timing, platform::Clock& clock) {
  // The callback holds a reference to the host, so the host must outlive any watcher that keeps
  // it. A failed emit is ignored.
  const auto on_ended = [&host] {
    (void)host.emit("game-ended", records::serialize_game_state(records::GameState::ready_to_play));
  };
  return launch_game(host, state.process_config, watchers,
                     {timing, clock, on_ended, state.game.game_launched});
}

Result<records::GameState> uninstall_game(AppState& state) {
  // Checked before the hold is requested, so a running game is the error reported even if another
  // operation is also under way.
  if (is_game_running(state.process_config))
    return Error("game is running; stop the game before uninstalling");
  // Held for the removal, so no installation can write into the folder meanwhile.
  Result<OperationHold> hold = begin_game_operation(state, records::OperationProgress{}, "uninstall");
  if (!hold) return hold.error();
  if (Result<void> removed = uninstall_installed_game(state.game.config, kGameId); !removed)
    return removed.error();
  return records::GameState::not_installed;
}

Result<void> uninstall_launcher(const AppConfig& config) {
  std::optional<std::filesystem::path> uninstaller = find_launcher_uninstaller(config);
  if (!uninstaller) return Error("launcher uninstaller was not found");
  // Success means only that the uninstaller was started; its outcome is not awaited.
  Result<std::uint32_t> started = platform::start_detached({.program = *uninstaller});
  if (!started) return started.error();
  return ok();
}

}  // namespace lk
