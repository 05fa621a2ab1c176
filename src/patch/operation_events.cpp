/*
 * Serializes a game operation's progress, result or error text to JSON and hands it to the
 * emitter, dropping progress that comes too soon.
 */
#include "patch/operation_events.h"

#include "json/writer.h"

namespace lk {

OperationEvents::OperationEvents(EventEmitter emit, const platform::Clock& clock,
                                 std::chrono::milliseconds interval)
    : m_emit(std::move(emit)), m_clock(clock), m_interval(interval) {}

void OperationEvents::progress(const records::OperationProgress& progress, Delivery delivery) {
  const std::chrono::steady_clock::time_point now = m_clock.steady_now();
  // Before the first event m_last_phase is empty, which differs from every phase, so that event
  // always goes out.
  const bool new_phase = m_last_phase != progress.phase;
  const bool due = now - m_last_sent >= m_interval;
  if (delivery == Delivery::coalesced && !new_phase && !due) return;
  // Only a sent event moves the time: with a 100 ms interval, after one at 0 ms, those at 40 and
  // 90 are dropped and one at 130 is sent.
  m_last_phase = progress.phase;
  m_last_sent = now;
  m_emit("operation-state-update", records::serialize_operation_progress(progress));
}

void OperationEvents::complete(records::GameState state) {
  m_emit("operation-complete", records::serialize_game_state(state));
}

void OperationEvents::error(std::string_view message) {
  std::string payload;
  json::append_quoted(payload, message);
  m_emit("operation-error", payload);
}

}  // namespace lk
