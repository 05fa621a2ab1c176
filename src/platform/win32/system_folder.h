// The System32 folder, where the Windows programs the launcher drives (reg,
// tasklist, taskkill, powershell) are started from: never through PATH or
// the current folder, which another program could have put a copy in.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace lk::platform::win32 {

// The folder GetSystemDirectoryW names (C:\Windows\System32).
Result<std::filesystem::path> system_folder();

}  // namespace lk::platform::win32
