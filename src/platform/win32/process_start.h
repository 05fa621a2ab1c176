// CreateProcessW as process.cpp uses it: the program found the way the
// Linux side finds it, the arguments quoted into one command line, the
// environment with the overrides, and only the given handles inherited.
#pragma once

#include <windows.h>

#include <array>
#include <optional>

#include "base/result.h"
#include "platform/process.h"
#include "platform/win32/unique_handle.h"

namespace lk::platform::win32 {

struct StartedProcess {
  UniqueHandle process;
  UniqueHandle thread;
  DWORD id = 0;
};

// The child's standard input, output and error; inheritable handles. When
// absent, the child inherits no handle at all.
using StandardHandles = std::array<HANDLE, 3>;

// `extra_flags` are added to the options' creation flags (CREATE_SUSPENDED
// for a child that joins a job before it runs).
Result<StartedProcess> create_process(const ProcessOptions& options, DWORD extra_flags,
                                      const std::optional<StandardHandles>& handles);

}  // namespace lk::platform::win32
