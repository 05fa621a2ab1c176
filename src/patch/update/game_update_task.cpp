/*
 * Runs one verification or update from start to answer: it takes the game operation, requests the
 * game information, runs the update, and sends the closing event.
 */
#include "patch/update/game_update_task.h"

#include <optional>

#include "game/game_info.h"
#include "game/game_state.h"
#include "patch/update/game_update.h"

namespace lk {

Result<records::GameState> update_game_task(AppState& state, OperationEvents& events,
                                            platform::Clock& clock) {
  // Kept outside the block so that the hold outlasts it and also covers the information request.
  std::optional<OperationHold> hold;
  {
    Result<OperationHold> taken = begin_game_operation(state, records::OperationProgress{}, "update");
    if (!taken) return taken.error();
    hold.emplace(std::move(*taken));
  }
  Result<records::GameInfo> remote = request_game_info(state.game);
  if (!remote) return remote.error();

  const GameUpdateRun run{.service = state.game, .clock = clock, .events = events};
  Result<void> updated = run_game_update(run, *remote);
  // Released before the closing event, so a page that answers it with a new operation isn't
  // refused because of this one.
  hold.reset();
  if (!updated) {
    events.error(updated.error().message());
    return updated.error();
  }
  Result<records::GameState> game_state = evaluate_game_state(state.game, *remote);
  if (!game_state) return game_state.error();
  events.complete(*game_state);
  return game_state;
}

}  // namespace lk
