// AppState: the one record that the launcher registers at start-up and that
// every command borrows: the configuration and its copies, the services, and
// the two small pieces of changing state the launcher keeps itself: the
// pending web sign-in and the state of the running game operation.
//
// The operation state belongs to at most one game operation at a time. An
// operation takes it with begin_game_operation() and holds it for the whole
// life of its task through the returned OperationHold; a second operation is
// refused with "game operation in progress" and changes nothing. Each piece
// of state has its own lock, held only for a copy or a replacement.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "auth/auth_context.h"
#include "base/result.h"
#include "config/app_config.h"
#include "game/game_service.h"
#include "launcher_update/launcher_update_service.h"
#include "records/progress.h"
#include "records/sign_in.h"

namespace lk {

class OperationHold;

class AppState {
 public:
  AppState(AppConfig config, AuthContext auth, GameService game, AppConfig process_config,
           LauncherUpdateService launcher_update);

  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const AppConfig config;
  const AuthContext auth;
  const GameService game;
  const AppConfig process_config;
  const LauncherUpdateService launcher_update;

 private:
  friend class OperationHold;
  friend records::OperationState operation_state_snapshot(const AppState&);
  friend void reset_operation_state(AppState&);
  friend Result<OperationHold> begin_game_operation(AppState&, records::OperationProgress, std::string);
  friend bool game_operation_in_progress(const AppState&);
  friend void store_pending_web_auth(AppState&, records::WebTokenLoginRequest);
  friend bool pending_web_auth_exists(const AppState&);
  friend std::optional<records::WebTokenLoginRequest> take_pending_web_auth(AppState&);

  mutable std::mutex m_pending_lock;
  std::optional<records::WebTokenLoginRequest> m_pending_web_auth;

  mutable std::mutex m_operation_lock;
  records::OperationState m_operation;
  bool m_operation_held = false;
};

// The idle operation state: phase idle, all-zero progress, no type.
records::OperationState idle_operation_state();

records::OperationState operation_state_snapshot(const AppState& state);

// While an operation holds the state, the phase becomes "cancelling" (the
// state turns idle when the holder ends); otherwise the state becomes idle.
void reset_operation_state(AppState& state);

// Owns the operation state for one game operation; the state returns to idle
// when the hold ends.
class [[nodiscard]] OperationHold {
 public:
  OperationHold(OperationHold&& other) noexcept;
  OperationHold& operator=(OperationHold&&) = delete;
  OperationHold(const OperationHold&) = delete;
  ~OperationHold();

 private:
  friend Result<OperationHold> begin_game_operation(AppState&, records::OperationProgress, std::string);
  explicit OperationHold(AppState& state) : m_state(&state) {}
  AppState* m_state;
};

// Takes the operation state with the initial progress and type, or fails
// with "game operation in progress" leaving everything as it was. An initial
// progress in the idle phase keeps the idle value (no operation type) while
// the hold still blocks other operations.
Result<OperationHold> begin_game_operation(AppState& state, records::OperationProgress initial,
                                           std::string operation_type);

// True while an operation holds the state (whatever phase it shows) or the
// stored phase is not idle.
bool game_operation_in_progress(const AppState& state);

// "game operation in progress" while an operation runs, else "game is
// running" while the game's process is found, else success.
Result<void> ensure_game_idle(const AppState& state);

void store_pending_web_auth(AppState& state, records::WebTokenLoginRequest request);
bool pending_web_auth_exists(const AppState& state);
std::optional<records::WebTokenLoginRequest> take_pending_web_auth(AppState& state);

}  // namespace lk
