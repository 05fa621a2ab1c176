// Writing a whole buffer through a Windows file handle, which WriteFile may
// take in several parts.
#pragma once

#include <windows.h>

#include <string_view>

#include "base/result.h"

namespace lk::platform::win32 {

// Writes every byte or fails with the system's text.
Result<void> write_all(HANDLE file, std::string_view bytes);

}  // namespace lk::platform::win32
