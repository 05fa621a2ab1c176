#include "platform/real_path.h"

#include <windows.h>

#include <string>

#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"

namespace lk::platform {
namespace {

// "\\?\C:\x" is "C:\x"; "\\?\UNC\server\share" is "\\server\share".
std::wstring without_long_prefix(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + path.substr(7);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

}  // namespace

Result<std::optional<std::filesystem::path>> resolve_existing_path(const std::filesystem::path& absolute) {
  const win32::UniqueHandle handle(::CreateFileW(
      absolute.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
      return std::optional<std::filesystem::path>();
    return os_error(static_cast<int>(code));
  }
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return last_os_error();
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::optional<std::filesystem::path>(without_long_prefix(std::move(buffer)));
    }
    buffer.resize(length);
  }
}

}  // namespace lk::platform
