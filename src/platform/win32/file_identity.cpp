// Identities from the open handle: GetFileInformationByHandle's volume
// serial and file index, and GetFinalPathNameByHandleW's path.
#include "platform/file_identity.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"

namespace lk::platform {

namespace fs = std::filesystem;
using win32::UniqueHandle;

namespace {

UniqueHandle open_entry(const fs::path& path, DWORD flags) {
  return UniqueHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

std::optional<BY_HANDLE_FILE_INFORMATION> information(const UniqueHandle& entry) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!entry.valid() || !::GetFileInformationByHandle(entry.get(), &info)) return std::nullopt;
  return info;
}

// "\\?\C:\x" is "C:\x", "\\?\UNC\server\share" is "\\server\share".
fs::path without_long_prefix(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return fs::path(L"\\" + path.substr(7));
  if (path.starts_with(L"\\\\?\\")) return fs::path(path.substr(4));
  return fs::path(path);
}

}  // namespace

Result<FolderIdentity> folder_identity(const fs::path& folder) {
  const UniqueHandle opened = open_entry(folder, 0);
  if (!opened.valid()) return last_os_error();
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = information(opened);
  if (!info) return last_os_error();
  if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return os_error(ERROR_DIRECTORY);
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(opened.get(), final_path.data(),
                                                     static_cast<DWORD>(final_path.size()), VOLUME_NAME_DOS);
    if (length == 0) return last_os_error();
    if (length < final_path.size()) {
      final_path.resize(length);
      break;
    }
    final_path.resize(length + 1);
  }
  char key[64];
  std::snprintf(key, sizeof key, "%08lx:%08lx%08lx", static_cast<unsigned long>(info->dwVolumeSerialNumber),
                static_cast<unsigned long>(info->nFileIndexHigh),
                static_cast<unsigned long>(info->nFileIndexLow));
  return FolderIdentity{key, without_long_prefix(std::move(final_path))};
}

bool same_entry(const fs::path& first, const fs::path& second) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> one =
      information(open_entry(first, FILE_FLAG_OPEN_REPARSE_POINT));
  const std::optional<BY_HANDLE_FILE_INFORMATION> other =
      information(open_entry(second, FILE_FLAG_OPEN_REPARSE_POINT));
  return one && other && one->dwVolumeSerialNumber == other->dwVolumeSerialNumber &&
         one->nFileIndexHigh == other->nFileIndexHigh && one->nFileIndexLow == other->nFileIndexLow;
}

}  // namespace lk::platform
