// The temporary update file through a Windows handle: CREATE_NEW refuses
// any entry of that name, a link included, and MoveFileExW replaces a link
// at the target by the file itself rather than writing through it.
#include "patch/files/update_temp_file.h"

#include <windows.h>

#include "platform/os_error.h"
#include "platform/win32/handle_io.h"
#include "platform/win32/unique_handle.h"

namespace lk {

using platform::win32::handle_from_integer;
using platform::win32::handle_to_integer;

Result<UpdateTempFile> UpdateTempFile::create_in(const std::filesystem::path& folder) {
  DWORD last_error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path path = folder / random_file_name();
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return UpdateTempFile(std::move(path), handle_to_integer(file));
    last_error = ::GetLastError();
    // Another random name helps only when this one is taken. An error such as a missing folder
    // would come back at each try, so it ends the loop at once.
    if (last_error != ERROR_FILE_EXISTS) break;
  }
  return platform::os_error(static_cast<int>(last_error));
}

UpdateTempFile::~UpdateTempFile() {
  // The handle was opened without FILE_SHARE_DELETE, so it has to be closed before DeleteFileW can
  // remove the file.
  close();
  if (!m_path.empty()) ::DeleteFileW(m_path.c_str());
}

void UpdateTempFile::close() {
  if (m_handle != -1) ::CloseHandle(handle_from_integer(m_handle));
  m_handle = -1;
}

Result<void> UpdateTempFile::write(std::string_view bytes) {
  return platform::win32::write_all(handle_from_integer(m_handle), bytes);
}

Result<void> UpdateTempFile::move_over(const std::filesystem::path& target) {
  const HANDLE file = handle_from_integer(m_handle);
  // From here the local handle is the sole owner, and the destructor finds nothing to close.
  m_handle = -1;
  const bool flushed = ::FlushFileBuffers(file) != 0;
  // The first failure is the one reported: after a failed flush the file is still closed, but the
  // close cannot replace the code and the move is skipped.
  DWORD code = flushed ? ERROR_SUCCESS : ::GetLastError();
  if (!::CloseHandle(file) && code == ERROR_SUCCESS) code = ::GetLastError();
  if (code == ERROR_SUCCESS &&
      !::MoveFileExW(m_path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    code = ::GetLastError();
  if (code != ERROR_SUCCESS) ::DeleteFileW(m_path.c_str());
  // An empty path tells the destructor that no temporary file is left to delete, whether it was
  // moved or removed.
  m_path.clear();
  if (code != ERROR_SUCCESS) return platform::os_error(static_cast<int>(code));
  return ok();
}

}  // namespace lk
