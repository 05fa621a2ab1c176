// The game's state and the progress of a game operation, as the page follows
// them. Output only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "records/schema.h"

namespace lk::records {

enum class GameState { not_installed, update_required, ready_to_play, running, maintenance, error };

template <>
struct EnumSchema<GameState> {
  // text_of searches these pairs by value, so their order need not follow the enumeration. A new
  // state needs a pair and a higher count, or its text is empty.
  static constexpr std::array<std::pair<GameState, std::string_view>, 6> members = {{
      {GameState::not_installed, "notInstalled"},
      {GameState::update_required, "updateRequired"},
      {GameState::ready_to_play, "readyToPlay"},
      {GameState::running, "running"},
      {GameState::maintenance, "maintenance"},
      {GameState::error, "error"},
  }};
};

// idle has to stay first: a value-initialised phase is the enumerator with the number 0.
enum class OperationPhase { idle, checking, downloading, extracting, cancelling };

template <>
struct EnumSchema<OperationPhase> {
  // The count has to equal the number of pairs. With 6 and these five pairs, the last slot would
  // be value-initialised to idle with an empty text.
  static constexpr std::array<std::pair<OperationPhase, std::string_view>, 5> members = {{
      {OperationPhase::idle, "idle"},
      {OperationPhase::checking, "checking"},
      {OperationPhase::downloading, "downloading"},
      {OperationPhase::extracting, "extracting"},
      {OperationPhase::cancelling, "cancelling"},
  }};
};

// A default-constructed progress is the idle value.
struct OperationProgress {
  OperationPhase phase = OperationPhase::idle;
  double percentage = 0.0;
  std::optional<std::string> current_file;
  // File counts fit in 32 bits, byte counts do not: 5000000000 bytes is above the limit of
  // 4294967295.
  std::uint32_t completed_files = 0;
  // Zero until it is filled in, as is total_bytes, so a share computed from either has to test for
  // zero first.
  std::uint32_t total_files = 0;
  std::uint64_t downloaded_bytes = 0;
  std::uint64_t total_bytes = 0;
  double speed_bps = 0.0;
  // Whole seconds and not optional, so an estimate that is not known yet can only be shown as a
  // number; a fresh progress shows 0.
  std::uint64_t eta_seconds = 0;
  std::optional<std::string> operation_type;  // "install" or "update"
};

template <>
struct Schema<OperationProgress> {
  static constexpr std::string_view name = "OperationProgress";
  static constexpr auto fields = std::tuple{
      field("phase", &OperationProgress::phase),
      field("percentage", &OperationProgress::percentage),
      field("currentFile", &OperationProgress::current_file),
      field("completedFiles", &OperationProgress::completed_files),
      field("totalFiles", &OperationProgress::total_files),
      field("downloadedBytes", &OperationProgress::downloaded_bytes),
      field("totalBytes", &OperationProgress::total_bytes),
      field("speedBps", &OperationProgress::speed_bps),
      field("etaSeconds", &OperationProgress::eta_seconds),
      field("operationType", &OperationProgress::operation_type),
  };
};

// A default-constructed state is the idle value.
struct OperationState {
  // The phase and the operation type exist here and again inside progress. Nothing ties the copies
  // together, so code that changes one has to set the other as well.
  OperationPhase phase = OperationPhase::idle;
  OperationProgress progress;
  std::optional<std::string> operation_type;
};

template <>
struct Schema<OperationState> {
  static constexpr std::string_view name = "OperationState";
  // Both copies are written: an idle state has "phase" as "idle" at the top and again in the
  // object under "progress".
  static constexpr auto fields = std::tuple{
      field("phase", &OperationState::phase),
      field("progress", &OperationState::progress),
      field("operationType", &OperationState::operation_type),
  };
};

// The bare JSON string, such as "\"readyToPlay\"" (never an object).
std::string serialize_game_state(GameState state);
// Forwards to serialize_game_state, so a change there reaches both.
std::string game_state_to_json(GameState state);
// The quotes belong to the result: extracting gives "\"extracting\"".
std::string serialize_operation_phase(OperationPhase phase);
std::string serialize_operation_progress(const OperationProgress& progress);
std::string operation_state_to_json(const OperationState& state);

}  // namespace lk::records
