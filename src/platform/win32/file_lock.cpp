#include "platform/file_lock.h"

#include <windows.h>

#include <utility>

#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"

namespace lk::platform {

using win32::handle_from_integer;
using win32::handle_to_integer;
using win32::UniqueHandle;

// LockFileEx locks for the handle: two opens of the same file, in one
// process or in two, exclude each other. The file is shared for reading,
// writing and removal, so the lock alone decides who waits.
namespace {

Result<UniqueHandle> open_lock_file(const std::filesystem::path& lock_file) {
  UniqueHandle file(::CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_os_error();
  return file;
}

}  // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& lock_file) {
  Result<UniqueHandle> file = open_lock_file(lock_file);
  if (!file) return file.error();
  OVERLAPPED whole_file{};
  if (!::LockFileEx(file->get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file))
    return last_os_error();
  return FileLock(handle_to_integer(file->release()));
}

Result<std::optional<FileLock>> FileLock::try_acquire(const std::filesystem::path& lock_file) {
  Result<UniqueHandle> file = open_lock_file(lock_file);
  if (!file) return file.error();
  OVERLAPPED whole_file{};
  if (!::LockFileEx(file->get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole_file)) {
    if (::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_IO_PENDING)
      return std::optional<FileLock>();
    return last_os_error();
  }
  return std::optional<FileLock>(FileLock(handle_to_integer(file->release())));
}

// Closing the handle lets the lock go.
void FileLock::release() {
  if (m_handle == kNoHandle) return;
  win32::UniqueHandle closed(handle_from_integer(std::exchange(m_handle, kNoHandle)));
}

}  // namespace lk::platform
