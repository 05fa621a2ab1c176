/*
 * Asks Windows for its system folder and returns it as a path, or the system's error.
 */
#include "platform/win32/system_folder.h"

#include <windows.h>

#include <string>

#include "platform/os_error.h"

namespace lk::platform::win32 {

Result<std::filesystem::path> system_folder() {
  std::wstring folder(MAX_PATH, L'\0');
  const UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length == 0 || length >= folder.size()) return last_os_error();
  // On success the length leaves out the closing NUL, so this cuts the buffer to the path itself.
  folder.resize(length);
  return std::filesystem::path(folder);
}

}  // namespace lk::platform::win32
