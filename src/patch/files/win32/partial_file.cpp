// The partial file through a Windows handle. A link (a reparse point) is
// opened as itself, never followed, and refused as a file to write to.
#include "patch/files/partial_file.h"

#include <windows.h>

#include <utility>

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/win32/handle_io.h"
#include "platform/win32/unique_handle.h"

namespace lk {
namespace {

using platform::win32::handle_from_integer;
using platform::win32::handle_to_integer;
using platform::win32::UniqueHandle;

// A link in the place of the file: DeleteFileW removes a file link,
// RemoveDirectoryW a folder link or junction, each the link alone.
Result<void> remove_link(const std::filesystem::path& path) {
  if (::DeleteFileW(path.c_str()) || ::RemoveDirectoryW(path.c_str())) return ok();
  return platform::last_os_error();
}

Result<UniqueHandle> open_file(const std::filesystem::path& path, PartialFile::Open how) {
  const DWORD disposition = how == PartialFile::Open::append_existing ? OPEN_EXISTING : CREATE_ALWAYS;
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
  if (!file.valid()) return platform::last_os_error();
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file.get(), &information)) return platform::last_os_error();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return platform::os_error(ERROR_CANT_RESOLVE_FILENAME);
  return file;
}

}  // namespace

Result<PartialFile> PartialFile::open(const std::filesystem::path& path, Open how) {
  if (how == Open::create_empty && platform::is_symbolic_link(path)) {
    if (Result<void> removed = remove_link(path); !removed) return removed.error();
  }
  Result<UniqueHandle> file = open_file(path, how);
  if (!file) return file.error();
  if (how == Open::append_existing && !::SetFilePointerEx(file->get(), LARGE_INTEGER{}, nullptr, FILE_END))
    return platform::last_os_error();
  return PartialFile(handle_to_integer(file->release()));
}

Result<void> PartialFile::write_through(std::string_view bytes) {
  return platform::win32::write_all(handle_from_integer(m_handle), bytes);
}

Result<void> PartialFile::close_handle() {
  if (!::CloseHandle(handle_from_integer(std::exchange(m_handle, -1)))) return platform::last_os_error();
  return ok();
}

}  // namespace lk
