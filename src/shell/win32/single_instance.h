// One launcher a user session: the first start holds a named mutex
// ("Local\<name>", so each session has its own) and listens on a named pipe
// that only the current user may open; a later start sends its arguments and
// working folder through that pipe and leaves. No operating-system header
// here, so tests drive it with real processes and no window.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/win32/instance_message.h"

namespace lk::shell::win32 {

class SingleInstance {
 public:
  using StartHandler = std::function<void(InstanceStart)>;

  // Claims `name` for this session. The first claim holds it until the
  // object goes; later claims, in this process or another, do not.
  static Result<SingleInstance> claim(std::string_view name);

  SingleInstance(SingleInstance&&) noexcept;
  SingleInstance& operator=(SingleInstance&&) noexcept;
  ~SingleInstance();

  bool is_first() const;

  // The first instance: hands every later start to `on_start`, on a thread
  // of the guard's own, until the object goes. Call it once.
  Result<void> listen(StartHandler on_start);

  // A later instance: sends `start` to the first one and waits until it has
  // read it, at most `timeout` (a first instance busy with an error box of
  // its own takes nothing).
  Result<void> forward(const InstanceStart& start, std::chrono::milliseconds timeout) const;

#if LK_DEVELOPMENT_BUILD
  // The pipe's name (\\.\pipe\...), for the tests of its access.
  std::string pipe_name_for_testing() const;
#endif

  struct State;

 private:
  explicit SingleInstance(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace lk::shell::win32
