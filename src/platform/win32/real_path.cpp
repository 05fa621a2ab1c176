/*
 * Resolves an existing path to its final form by opening it, links followed, and asking the system
 * for the name behind the handle.
 */
#include "platform/real_path.h"

#include <windows.h>

#include "platform/os_error.h"
#include "platform/win32/final_path.h"
#include "platform/win32/unique_handle.h"

namespace lk::platform {

Result<std::optional<std::filesystem::path>> resolve_existing_path(const std::filesystem::path& absolute) {
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder.
  const win32::UniqueHandle handle(::CreateFileW(
      absolute.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) {
    const DWORD code = ::GetLastError();
    // A missing file or parent folder is a successful, empty answer, as is a link whose target is
    // gone; other failures, such as denied access, are errors.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
      return std::optional<std::filesystem::path>();
    return os_error(static_cast<int>(code));
  }
  const std::optional<std::wstring> final_path =
      win32::final_path_of(handle.get(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (!final_path) return last_os_error();
  return std::optional<std::filesystem::path>(win32::without_long_prefix(*final_path));
}

}  // namespace lk::platform
