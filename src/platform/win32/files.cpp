#include "platform/files.h"

#include <windows.h>

#include <string>

#include "platform/atomic_write_support.h"
#include "platform/os_error.h"
#include "platform/tree_removal_rules.h"
#include "platform/win32/handle_io.h"
#include "platform/win32/unique_handle.h"

namespace lk::platform {

namespace {

namespace fs = std::filesystem;
using win32::UniqueHandle;
using win32::write_all;

// An I/O error when the test hook makes `step` fail; success otherwise.
Result<void> injected_failure(AtomicWriteStep step) {
  if (atomic_write_step_fails(step)) return os_error(ERROR_IO_DEVICE);
  return ok();
}

// A new file beside the target, created exclusively and not shared.
Result<UniqueHandle> create_temporary_beside(const fs::path& target, fs::path& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_path_beside(target);
    UniqueHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) return file;
    if (::GetLastError() != ERROR_FILE_EXISTS) return last_os_error();
  }
  return os_error(ERROR_FILE_EXISTS);
}

Result<void> write_and_flush(HANDLE file, std::string_view bytes) {
  if (auto injected = injected_failure(AtomicWriteStep::Write); !injected) return injected;
  if (auto written = win32::write_all(file, bytes); !written) return written;
  if (auto injected = injected_failure(AtomicWriteStep::Flush); !injected) return injected;
  if (!::FlushFileBuffers(file)) return last_os_error();
  return ok();
}

Result<void> rename_over(const fs::path& temporary, const fs::path& target) {
  if (auto injected = injected_failure(AtomicWriteStep::Rename); !injected) return injected;
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return last_os_error();
  return ok();
}

bool is_missing_error(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
         code == ERROR_BAD_NETPATH || code == ERROR_DIRECTORY;
}

}  // namespace

Result<std::string> read_file(const fs::path& path) {
  const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_os_error();
  return win32::read_to_end(file.get());
}

// A read-only target stays read-only: MoveFileExW refuses to replace it, as
// the system refuses any other write to it.
Result<void> write_file_atomically(const fs::path& target, std::string_view bytes) {
  if (auto injected = injected_failure(AtomicWriteStep::CreateTemporary); !injected) return injected;
  fs::path temporary;
  Result<UniqueHandle> file = create_temporary_beside(target, temporary);
  if (!file) return file.error();
  Result<void> written = write_and_flush(file->get(), bytes);
  file->reset();
  if (written) written = rename_over(temporary, target);
  if (!written) {
    ::DeleteFileW(temporary.c_str());
    return written;
  }
  return ok();
}

// A folder's entries are file-system metadata, which NTFS writes through
// its own log: there is nothing to flush for a folder.
Result<void> flush_file_to_disk(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_os_error();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ok();
  const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_os_error();
  if (!::FlushFileBuffers(file.get())) return last_os_error();
  return ok();
}

Result<void> flush_file_system(const fs::path& path) {
  std::wstring volume(MAX_PATH + 1, L'\0');
  if (!::GetVolumePathNameW(path.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
    return last_os_error();
  volume.resize(volume.find(L'\0'));
  // The volume "C:\" is flushed through its device, "\\.\C:".
  if (volume.size() != 3 || volume[1] != L':') return os_error(ERROR_INVALID_FUNCTION);
  const std::wstring device = L"\\\\.\\" + volume.substr(0, 2);
  const UniqueHandle handle(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                          nullptr));
  if (!handle.valid()) return last_os_error();
  if (!::FlushFileBuffers(handle.get())) return last_os_error();
  return ok();
}

Result<void> link_with_destination_rights(const fs::path& /*source*/, const fs::path& /*destination*/) {
  return os_error(ERROR_NOT_SUPPORTED);
}

bool path_exists(const fs::path& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A reparse point is a link when it is a symbolic link or a junction (a
// folder link), or when its tag cannot be read (wine shows the host's links
// so); other reparse points (cloud files, deduplicated files) are what their
// attributes say.
Result<EntryKind> entry_kind(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    if (is_missing_error(::GetLastError())) return EntryKind::Missing;
    return last_os_error();
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return EntryKind::Symlink;
    ::FindClose(search);
    if (is_link_entry(data.dwFileAttributes, found.dwReserved0)) return EntryKind::Symlink;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Directory;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
  return EntryKind::RegularFile;
}

Result<EntryKind> listed_entry_kind(const fs::directory_entry& entry) {
  return entry_kind(entry.path());
}

// Windows has no execute bit: every file may be started.
Result<void> make_startable(const fs::path& /*path*/) {
  return ok();
}

}  // namespace lk::platform
