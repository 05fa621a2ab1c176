// Collects the events an operation sends, in order, parsed, for the install
// tests. The clock stands still, so coalescing keeps exactly the first event
// of each phase and those that must always go out, unless the interval is 0.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "patch/operation_events.h"
#include "support/manual_clock.h"

namespace lk::test {

struct RecordedEvent {
  std::string name;
  json::Value payload;

  double number(std::string_view key) const { return payload.find(key)->as_double().value_or(-1); }
  std::string text(std::string_view key) const {
    const json::Value* member = payload.find(key);
    return member != nullptr && member->as_string() != nullptr ? *member->as_string() : "<null>";
  }
};

class RecordedEvents {
 public:
  explicit RecordedEvents(std::chrono::milliseconds interval = OperationEvents::kDefaultInterval)
      : m_events(
            [this](std::string_view name, const std::string& payload) {
              RecordedEvent event{std::string(name),
                                  json::parse(payload).value_or(json::Value("<not json>"))};
              std::function<void(const RecordedEvent&)> hook;
              {
                std::lock_guard guard(m_mutex);
                m_list.push_back(event);
                hook = m_hook;
              }
              if (hook) hook(event);
            },
            m_clock, interval) {}

  OperationEvents& sink() { return m_events; }

  // Runs on the operation's thread after each event is recorded; the
  // operation waits while it runs.
  void set_hook(std::function<void(const RecordedEvent&)> hook) {
    std::lock_guard guard(m_mutex);
    m_hook = std::move(hook);
  }
  test::ManualClock& clock() { return m_clock; }

  std::vector<RecordedEvent> list() const {
    std::lock_guard guard(m_mutex);
    return m_list;
  }
  std::vector<RecordedEvent> named(std::string_view name) const {
    std::vector<RecordedEvent> found;
    for (const RecordedEvent& event : list()) {
      if (event.name == name) found.push_back(event);
    }
    return found;
  }

 private:
  test::ManualClock m_clock;
  mutable std::mutex m_mutex;
  std::vector<RecordedEvent> m_list;
  std::function<void(const RecordedEvent&)> m_hook;
  OperationEvents m_events;
};

}  // namespace lk::test
