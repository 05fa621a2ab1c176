// Hashing a file: plain reads of large pieces from one handle.
#include <windows.h>

#include <algorithm>

#include "crypto/sha256.h"
#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "text/path_text.h"

namespace lk::crypto {

// There are three outcomes: an error when the file cannot be opened or read, the hex digest at its
// end, and an empty optional when the cancel flag was seen first.
Result<std::optional<std::string>> sha256_file_hex(const std::filesystem::path& path,
                                                   std::span<std::uint8_t> buffer,
                                                   const std::atomic<bool>& cancel) {
  // Writing is left out of the share mode: the open fails while another handle can write, and no
  // new writer gets in during the hash.
  const platform::win32::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return Error("failed to open " + text::path_to_utf8(path), platform::last_os_error());
  const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  Sha256 hash;
  while (!cancel.load(std::memory_order_relaxed)) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer.data(), piece, &got, nullptr))
      return Error("failed to read " + text::path_to_utf8(path), platform::last_os_error());
    // Zero bytes count as the end of the file, so the buffer must not be empty.
    if (got == 0) return std::optional<std::string>(hash.finish_hex());
    hash.update(buffer.first(got));
  }
  return std::optional<std::string>();
}

}  // namespace lk::crypto
