/*
 * Writes the game state and the progress of an operation as JSON through the shared templates.
 * Enumerations come out as bare strings, the two records with their schema's keys.
 */
#include "records/progress.h"

#include "records/json_form.h"

namespace lk::records {

std::string serialize_game_state(GameState state) {
  return to_json(state);
}

std::string game_state_to_json(GameState state) {
  return serialize_game_state(state);
}

std::string serialize_operation_phase(OperationPhase phase) {
  return to_json(phase);
}

std::string serialize_operation_progress(const OperationProgress& progress) {
  return to_json(progress);
}

std::string operation_state_to_json(const OperationState& state) {
  return to_json(state);
}

}  // namespace lk::records
