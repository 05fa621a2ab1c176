// "install_game": downloads the game archive into the chosen folder (with
// resume), unpacks it, records the installation and answers the new game
// state, reporting progress on the way.
//
// The task holds the game operation for its whole run: while another
// install, verify or update runs, it is refused with "game operation in
// progress", without any event and without touching the cancel flag. After
// a failure the operation state is idle again, "operation-error" carries the
// text, and the same text is the answer; a failure of the final state
// evaluation is answered without an event.
#pragma once

#include "base/result.h"
#include "patch/operation_events.h"
#include "records/game.h"
#include "records/progress.h"
#include "state/app_state.h"

namespace lk {

// "{zipFileName}_v{version}.partial".
std::string partial_file_name(const records::GameInfo& info);

Result<records::GameState> install_game(AppState& state, const records::InstallGameRequest& request,
                                        OperationEvents& events);

}  // namespace lk
