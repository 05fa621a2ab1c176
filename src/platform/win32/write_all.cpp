#include "platform/win32/write_all.h"

#include <algorithm>

#include "platform/os_error.h"

namespace lk::platform::win32 {

// WriteFile takes a 32-bit count: larger buffers go in pieces of 16 MiB.
Result<void> write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 24));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), piece, &written, nullptr)) return last_os_error();
    bytes.remove_prefix(written);
  }
  return ok();
}

}  // namespace lk::platform::win32
