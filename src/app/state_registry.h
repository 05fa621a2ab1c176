// The registry of the launcher's managed state: the AppState that setup
// registers once, before the page can call, and that every command borrows.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "state/app_state.h"

namespace lk {

class StateRegistry {
 public:
  // Once, on the main thread; the registry owns the state until it goes.
  void manage(std::unique_ptr<AppState> state);

  AppState* get() const { return m_state.load(std::memory_order_acquire); }

  // The state, or the framework's text for a command that needs it before
  // it is registered.
  Result<AppState*> require(std::string_view command) const;

 private:
  std::unique_ptr<AppState> m_owned;
  std::atomic<AppState*> m_state{nullptr};
};

}  // namespace lk
