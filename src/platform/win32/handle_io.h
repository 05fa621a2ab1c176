// Whole byte strings through an open file handle, for the file functions
// that open their files their own way (sharing, locks).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "base/result.h"

namespace lk::platform::win32 {

// Reads from the handle's position to the end of the file.
Result<std::string> read_to_end(HANDLE file);

// Writes every byte at the handle's position.
Result<void> write_all(HANDLE file, std::string_view bytes);

}  // namespace lk::platform::win32
