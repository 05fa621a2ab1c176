// The Windows System32 folder, where the system programs that the launcher
// starts (reg, tasklist, powershell) are taken from: never through PATH or
// the current folder.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace lk::platform::win32 {

Result<std::filesystem::path> system_folder();

}  // namespace lk::platform::win32
