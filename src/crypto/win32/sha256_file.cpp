// Hashing a file: plain reads of large pieces from one handle.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "crypto/sha256.h"
#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace lk::crypto {

Result<std::string> sha256_file_hex(const std::filesystem::path& path, std::size_t chunk_bytes) {
  const platform::win32::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid())
    return Error("failed to open " + platform::win32::path_text(path), platform::last_os_error());
  std::vector<std::uint8_t> buffer(std::clamp<std::size_t>(chunk_bytes, 1, 1 << 30));
  Sha256 hash;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
      return Error("failed to read " + platform::win32::path_text(path), platform::last_os_error());
    if (got == 0) break;
    hash.update(std::span(buffer.data(), got));
  }
  return hash.finish_hex();
}

}  // namespace lk::crypto
