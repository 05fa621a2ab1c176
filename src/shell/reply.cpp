/*
 * Holds the answer state behind a shared pointer, where an atomic flag lets the first answer reach
 * the sink and drops later ones.
 */
#include "shell/host.h"

#include <atomic>
#include <utility>

namespace lk::shell {

struct Reply::State {
  explicit State(Sink s) : sink(std::move(s)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // Runs when the last holder lets go, so a caller gets an error instead of silence.
  ~State() {
    if (!answered.exchange(true)) sink(Error("command was dropped without an answer"));
  }

  Sink sink;
  std::atomic<bool> answered{false};
};

Reply::Reply(Sink sink) : m_state(std::make_shared<State>(std::move(sink))) {}

void Reply::operator()(Result<std::string> answer) const {
  if (m_state->answered.exchange(true)) return;
  m_state->sink(std::move(answer));
}

bool Reply::answered() const {
  return m_state->answered.load();
}

}  // namespace lk::shell
