// Identities from the open handle: GetFileInformationByHandle's volume
// serial and file index, and GetFinalPathNameByHandleW's path.
#include "platform/file_identity.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/os_error.h"
#include "platform/win32/final_path.h"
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

}  // namespace

Result<FolderIdentity> folder_identity(const fs::path& folder) {
  const UniqueHandle opened = open_entry(folder, 0);
  if (!opened.valid()) return last_os_error();
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = information(opened);
  if (!info) return last_os_error();
  if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return os_error(ERROR_DIRECTORY);
  const std::optional<std::wstring> final_path = win32::final_path_of(opened.get(), VOLUME_NAME_DOS);
  if (!final_path) return last_os_error();
  char key[64];
  std::snprintf(key, sizeof key, "%08lx:%08lx%08lx", static_cast<unsigned long>(info->dwVolumeSerialNumber),
                static_cast<unsigned long>(info->nFileIndexHigh),
                static_cast<unsigned long>(info->nFileIndexLow));
  return FolderIdentity{key, win32::without_long_prefix(*final_path)};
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
