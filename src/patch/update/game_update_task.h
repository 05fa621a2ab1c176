// The task bodies of "verify_game" and "update_game", which behave alike:
// the game information is fetched, the installed files are brought to its
// version, and the game's state is answered. The game operation is held for
// the whole task, so a second verification, update or installation is
// refused with "game operation in progress" without any event; the stored
// state itself stays idle, as the page expects of a verification.
#pragma once

#include "base/result.h"
#include "patch/operation_events.h"
#include "platform/clock.h"
#include "records/progress.h"
#include "state/app_state.h"

namespace lk {

// Answers the state after success; on failure the error text, which the
// page also receives as "operation-error" once the update has started (a
// refused start and a failed game-information request send no event). The
// clock makes the waits between download attempts.
Result<records::GameState> update_game_task(AppState& state, OperationEvents& events, platform::Clock& clock);

}  // namespace lk
