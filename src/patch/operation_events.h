// The events of one game operation as the page receives them:
// "operation-state-update" with an OperationProgress, then either
// "operation-complete" with the GameState or "operation-error" with the
// error text.
//
// Progress is coalesced: an event per network chunk or per small file would
// flood the page, so at most one progress event goes out per interval
// (100 ms). The first event of each phase, and every event marked
// Delivery::always (the last of a phase), are never held back. A failed emit
// is ignored: the page may be gone, the operation goes on.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "records/progress.h"

namespace lk {

// Hands one event with its JSON payload to the page.
using EventEmitter = std::function<void(std::string_view event, const std::string& payload_json)>;

enum class Delivery { coalesced, always };

class OperationEvents {
 public:
  static constexpr std::chrono::milliseconds kDefaultInterval{100};

  OperationEvents(EventEmitter emit, const platform::Clock& clock,
                  std::chrono::milliseconds interval = kDefaultInterval);

  void progress(const records::OperationProgress& progress, Delivery delivery = Delivery::coalesced);
  void complete(records::GameState state);
  void error(std::string_view message);

  const platform::Clock& clock() const { return m_clock; }

 private:
  EventEmitter m_emit;
  const platform::Clock& m_clock;
  std::chrono::milliseconds m_interval;
  std::optional<records::OperationPhase> m_last_phase;
  std::chrono::steady_clock::time_point m_last_sent{};
};

}  // namespace lk
