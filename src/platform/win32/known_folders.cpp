#include "platform/known_folders.h"

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/os_error.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_path.h"

namespace lk::platform {

namespace {

namespace fs = std::filesystem;

const KNOWNFOLDERID& folder_id(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Profile:
      return FOLDERID_Profile;
    case KnownFolder::RoamingAppData:
      return FOLDERID_RoamingAppData;
    case KnownFolder::LocalAppData:
      return FOLDERID_LocalAppData;
    case KnownFolder::LocalLow:
      return FOLDERID_LocalAppDataLow;
  }
  return FOLDERID_Profile;
}

// GetTempPath2W (Windows 11 and recent Windows 10) gives a system process
// its own temp folder; older systems have only GetTempPathW.
using TempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);

// Looked up at run time, because a direct import would keep the program from loading on systems
// that lack the function.
TempPathFunction temp_path_function() {
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel != nullptr) {
    if (FARPROC found = ::GetProcAddress(kernel, "GetTempPath2W"))
      return reinterpret_cast<TempPathFunction>(reinterpret_cast<void*>(found));
  }
  return &::GetTempPathW;
}

}  // namespace

Result<fs::path> known_folder(KnownFolder folder) {
#if LK_DEVELOPMENT_BUILD
  if (const std::optional<std::string> named = environment_text(known_folder_variable_for_testing(folder)))
    return fs::path(win32::to_wide(*named));
#endif
  wchar_t* path = nullptr;
  // With KF_FLAG_DONT_VERIFY the path comes back even when the folder does not exist.
  const HRESULT result = ::SHGetKnownFolderPath(folder_id(folder), KF_FLAG_DONT_VERIFY, nullptr, &path);
  // The path buffer has to be freed on failure as well as on success.
  if (FAILED(result)) {
    ::CoTaskMemFree(path);
    // HRESULT_CODE keeps the low 16 bits: 0x80070002 becomes 2, ERROR_FILE_NOT_FOUND.
    return os_error(static_cast<int>(HRESULT_CODE(result)));
  }
  fs::path found(path);
  ::CoTaskMemFree(path);
  return found;
}

fs::path temp_folder() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  const DWORD length = temp_path_function()(static_cast<DWORD>(buffer.size()), buffer.data());
  // Zero means failure; a length above the buffer's size is the size that would have been needed,
  // with no path written.
  if (length == 0 || length > buffer.size()) return fs::path(L"C:\\Windows\\Temp");
  buffer.resize(length);
  // The folder comes with a closing backslash.
  while (buffer.size() > 3 && buffer.back() == L'\\')
    buffer.pop_back();
  return fs::path(buffer);
}

Result<fs::path> current_program_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return last_os_error();
    // A cut-off path reports the full buffer size, so a smaller length is the proof that the path
    // is whole.
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer);
    }
    // The buffer doubles from 260 through 520 and 1040 up to 33280; that last size passes the
    // limit, so the loop gives up after trying it.
    if (buffer.size() >= 32768) return os_error(ERROR_INSUFFICIENT_BUFFER);
    buffer.resize(buffer.size() * 2);
  }
}

Result<std::string> default_system_drive() {
  Result<fs::path> current = current_working_folder();
  if (!current) return current.error();
  // The folder's prefix (a drive or a share's root), or the root of the
  // current drive when it has none.
  const std::string folder = win32::to_utf8(current->native());
  return std::string(windows_path_prefix(folder).value_or("")) + "\\";
}

}  // namespace lk::platform
