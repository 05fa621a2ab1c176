// The launcher's command table: every command the page may call, by name,
// with its kind and its body. Commands whose bodies are not built yet are
// not listed, so the page gets "Command {} not found" for them.
#pragma once

#include <vector>

#include "app/state_registry.h"
#include "dispatch/dispatcher.h"
#include "process/launch/game_watchers.h"
#include "shell/host.h"

namespace lk {

// The game watchers that "launch_game" starts are kept in `watchers`.
std::vector<Command> launcher_commands(shell::Host& host, const StateRegistry& registry,
                                       GameWatchers& watchers);

}  // namespace lk
