#include "crypto/file_reader.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"

namespace lk::crypto {

using platform::win32::handle_from_integer;
using platform::win32::handle_to_integer;

Result<FileReader> FileReader::open(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return platform::last_os_error();
  return FileReader(handle_to_integer(file));
}

bool FileReader::is_out_of_handles(const Error& error) {
  return error == platform::os_error(ERROR_TOO_MANY_OPEN_FILES);
}

std::size_t FileReader::open_limit() {
  return 65536;
}

void FileReader::close() {
  // The member becomes -1 before the handle is closed, so a second close does nothing.
  if (m_handle != -1) ::CloseHandle(handle_from_integer(std::exchange(m_handle, -1)));
}

Result<std::size_t> FileReader::read(std::span<std::uint8_t> buffer) {
  // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB.
  const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  DWORD got = 0;
  if (!::ReadFile(handle_from_integer(m_handle), buffer.data(), piece, &got, nullptr))
    return platform::last_os_error();
  return static_cast<std::size_t>(got);
}

}  // namespace lk::crypto
