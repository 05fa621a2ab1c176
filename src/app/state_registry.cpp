/*
 * Publishes the application state and lends it to commands, or answers with an error.
 */
#include "app/state_registry.h"

namespace lk {

void StateRegistry::manage(std::unique_ptr<AppState> state) {
  m_owned = std::move(state);
  // Pairs with the acquire load in get(): a thread that sees the pointer sees the finished state.
  m_state.store(m_owned.get(), std::memory_order_release);
}

Result<AppState*> StateRegistry::require(std::string_view command) const {
  AppState* state = get();
  if (state == nullptr) {
    return Error("state not managed for field `state` on command `" + std::string(command) +
                 "`. You must call `.manage()` before using this command");
  }
  return state;
}

}  // namespace lk
