// A thread of its own size and name for one piece of work, waited for at
// once: for work whose frames need more stack than the system gives a
// thread by default (1 MiB on Windows, 2 MiB with mingw's threads).
//
//   Result<void> ran = run_on_sized_thread("lk-context", 8 << 20, [&] { built = build(); });
//   if (!ran) ...;  // the thread could not be created: the system's error text
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/result.h"

namespace lk::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and the name
// `name` (as debuggers and the system's process tools show it; at most 15
// bytes are kept on Linux) and waits for it to end.
Result<void> run_on_sized_thread(std::string_view name, std::size_t stack_bytes,
                                 const std::function<void()>& work);

}  // namespace lk::platform
