/*
 * Loops over ReadFile and WriteFile until the whole string has moved, since one call may transfer
 * less than was asked for.
 */
#include "platform/win32/handle_io.h"

#include <algorithm>

#include "platform/os_error.h"

namespace lk::platform::win32 {

Result<std::string> read_to_end(HANDLE file) {
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &count, nullptr)) return last_os_error();
    if (count == 0) return content;
    content.append(buffer, count);
  }
}

Result<void> write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so a longer string goes out in pieces of at most 16 MiB.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 24));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), piece, &written, nullptr)) return last_os_error();
    bytes.remove_prefix(written);
  }
  return ok();
}

}  // namespace lk::platform::win32
