/*
 * Guards the pending web sign-in and the game operation state with one mutex each, so neither
 * waits for the other. Beginning an operation sets a held flag and returns an OperationHold, whose
 * destructor puts the idle state back. A reset from outside cannot release a held state; it can
 * just mark it as cancelling.
 */
#include "state/app_state.h"

#include "process/game_process.h"

namespace lk {

AppState::AppState(AppConfig config_in, AuthContext auth_in, GameService game_in, AppConfig process_config_in,
                   LauncherUpdateService launcher_update_in)
    : config(std::move(config_in)),
      auth(std::move(auth_in)),
      game(std::move(game_in)),
      process_config(std::move(process_config_in)),
      launcher_update(std::move(launcher_update_in)),
      m_operation(idle_operation_state()) {}

records::OperationState idle_operation_state() {
  records::OperationState idle;
  // The phase is stored twice, here and inside the progress, and both must agree.
  idle.phase = records::OperationPhase::idle;
  idle.progress = records::OperationProgress{};
  idle.progress.phase = records::OperationPhase::idle;
  idle.operation_type = std::nullopt;
  return idle;
}

records::OperationState operation_state_snapshot(const AppState& state) {
  std::lock_guard guard(state.m_operation_lock);
  return state.m_operation;
}

void reset_operation_state(AppState& state) {
  std::lock_guard guard(state.m_operation_lock);
  // Operation type and progress figures stay as they were, and the held flag stays set, so a new
  // operation is refused until the holder ends.
  if (state.m_operation_held) {
    state.m_operation.phase = records::OperationPhase::cancelling;
    state.m_operation.progress.phase = records::OperationPhase::cancelling;
  } else {
    state.m_operation = idle_operation_state();
  }
}

Result<OperationHold> begin_game_operation(AppState& state, records::OperationProgress initial,
                                           std::string operation_type) {
  {
    std::lock_guard guard(state.m_operation_lock);
    if (state.m_operation_held || state.m_operation.phase != records::OperationPhase::idle) {
      return Error("game operation in progress");
    }
    // The flag is needed besides the phase: an operation that starts in the idle phase would
    // otherwise not block a second one.
    state.m_operation_held = true;
    // An operation that shows no phase (verify, update, uninstall) leaves
    // the idle value as it is: idle has no operation type.
    if (initial.phase != records::OperationPhase::idle) {
      state.m_operation.phase = initial.phase;
      state.m_operation.progress = std::move(initial);
      state.m_operation.operation_type = std::move(operation_type);
    }
  }
  return OperationHold(state);
}

// The emptied source does nothing in its destructor, so moving a hold into a Result does not
// release the state.
OperationHold::OperationHold(OperationHold&& other) noexcept : m_state(other.m_state) {
  other.m_state = nullptr;
}

// This takes the operation lock, so a hold must not end while its thread has that lock, and the
// AppState must outlive it.
OperationHold::~OperationHold() {
  if (m_state == nullptr) return;
  std::lock_guard guard(m_state->m_operation_lock);
  m_state->m_operation = idle_operation_state();
  m_state->m_operation_held = false;
}

bool game_operation_in_progress(const AppState& state) {
  std::lock_guard guard(state.m_operation_lock);
  return state.m_operation_held || state.m_operation.phase != records::OperationPhase::idle;
}

Result<void> ensure_game_idle(const AppState& state) {
  // The lock is already released when the process is looked up, so the answer describes that
  // moment and reserves nothing.
  if (game_operation_in_progress(state)) return Error("game operation in progress");
  if (is_game_running(state.process_config)) return Error("game is running");
  return ok();
}

void store_pending_web_auth(AppState& state, records::WebTokenLoginRequest request) {
  std::lock_guard guard(state.m_pending_lock);
  state.m_pending_web_auth = std::move(request);
}

bool pending_web_auth_exists(const AppState& state) {
  std::lock_guard guard(state.m_pending_lock);
  return state.m_pending_web_auth.has_value();
}

std::optional<records::WebTokenLoginRequest> take_pending_web_auth(AppState& state) {
  std::lock_guard guard(state.m_pending_lock);
  std::optional<records::WebTokenLoginRequest> taken = std::move(state.m_pending_web_auth);
  // A moved-from optional still counts as holding a value; without the reset,
  // pending_web_auth_exists() would stay true and a second take would return an emptied request.
  state.m_pending_web_auth.reset();
  return taken;
}

}  // namespace lk
