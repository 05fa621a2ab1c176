// The private copy on Windows: the folder is created, under a name not yet
// taken, with the private access list (win32/private_security.h); the file
// inherits that list and is created with CREATE_NEW, which also refuses a
// link of that name.
#include "platform/private_copy.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/private_copy_removal.h"
#include "platform/random_name.h"
#include "platform/tree_removal.h"
#include "platform/win32/final_path.h"
#include "platform/win32/handle_io.h"
#include "platform/win32/private_security.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace lk::platform {

namespace fs = std::filesystem;
using win32::UniqueHandle;

namespace {

constexpr DWORD kReadBytes = 65536;
// Bounds the retries in create_private_folder when a random name is already taken.
constexpr int kNameAttempts = 32;

// 0 when `folder` was created with the private access list; otherwise the
// system's error code (ERROR_ALREADY_EXISTS when something is there).
Result<DWORD> create_private_directory(const fs::path& folder) {
  Result<win32::SecurityDescriptor> security = win32::private_folder_security();
  if (!security) return security.error();
  SECURITY_ATTRIBUTES attributes{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                 .lpSecurityDescriptor = security->get(),
                                 .bInheritHandle = FALSE};
  return ::CreateDirectoryW(folder.c_str(), &attributes) ? DWORD{0} : ::GetLastError();
}

Result<fs::path> create_private_folder(const fs::path& parent, std::string_view folder_prefix) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    fs::path folder = parent / win32::to_wide(std::string(folder_prefix) + random_name_suffix());
    Result<DWORD> created = create_private_directory(folder);
    if (!created) return created.error();
    if (*created == 0) return folder;
    if (*created != ERROR_ALREADY_EXISTS) return os_error(static_cast<int>(*created));
  }
  return os_error(ERROR_ALREADY_EXISTS);
}

// Hands each piece to on_piece before writing it. The sink sees the same bytes that go into the
// copy, so a digest taken there describes the copy even if the source changes meanwhile. After a
// failed write the sink has already seen the piece that was lost.
Result<void> copy_in_pieces(const fs::path& source, const fs::path& target, const CopyPieceSink& on_piece) {
  const UniqueHandle input(::CreateFileW(source.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input.valid()) return last_os_error();
  // Share mode 0 keeps others from opening the copy until this handle closes.
  const UniqueHandle output(
      ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!output.valid()) return last_os_error();
  std::vector<std::uint8_t> buffer(kReadBytes);
  while (true) {
    DWORD got = 0;
    if (!::ReadFile(input.get(), buffer.data(), kReadBytes, &got, nullptr)) return last_os_error();
    if (got == 0) break;
    if (on_piece) on_piece(std::span<const std::uint8_t>(buffer.data(), got));
    const std::string_view piece(reinterpret_cast<const char*>(buffer.data()), got);
    if (Result<void> written = win32::write_all(output.get(), piece); !written) return written;
  }
  if (!::FlushFileBuffers(output.get())) return last_os_error();
  return ok();
}

Result<fs::path> copy_into(const fs::path& folder, std::string_view file_name, const fs::path& source,
                           const CopyPieceSink& on_piece) {
  const fs::path copy = folder / win32::to_wide(file_name);
  Result<void> copied = copy_in_pieces(source, copy, on_piece);
  if (!copied) {
    (void)remove_tree(folder);
    return copied.error();
  }
  return copy;
}

}  // namespace

Result<fs::path> copy_into_private_folder(const fs::path& source, const fs::path& parent,
                                          std::string_view folder_prefix, std::string_view file_name,
                                          const CopyPieceSink& on_piece) {
  Result<fs::path> folder = create_private_folder(parent, folder_prefix);
  if (!folder) return folder.error();
  return copy_into(*folder, file_name, source, on_piece);
}

Result<fs::path> copy_into_fixed_private_folder(const fs::path& source, const fs::path& folder,
                                                std::string_view file_name) {
  if (Result<void> cleared = clear_fixed_folder(folder); !cleared) return cleared.error();
  Result<DWORD> created = create_private_directory(folder);
  if (!created) return created.error();
  if (*created != 0) return os_error(static_cast<int>(*created));
  return copy_into(folder, file_name, source, {});
}

namespace {

UniqueHandle open_entry_itself(const fs::path& path) {
  return UniqueHandle(::CreateFileW(
      path.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

DWORD attributes_of(HANDLE entry) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(entry, &info)) return INVALID_FILE_ATTRIBUTES;
  return info.dwFileAttributes;
}

bool delete_on_close(HANDLE entry) {
  FILE_DISPOSITION_INFO disposition{.DeleteFile = TRUE};
  return ::SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

// The file's handle is checked to lie in the folder's (their final paths),
// and each goes by its own handle.
void remove_checked_copy(const fs::path& folder, const fs::path& file_name) {
  const UniqueHandle opened = open_entry_itself(folder);
  const DWORD folder_attributes = opened.valid() ? attributes_of(opened.get()) : INVALID_FILE_ATTRIBUTES;
  if (folder_attributes == INVALID_FILE_ATTRIBUTES || (folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (folder_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return;
  {
    const UniqueHandle file = open_entry_itself(folder / file_name);
    const DWORD file_attributes = file.valid() ? attributes_of(file.get()) : INVALID_FILE_ATTRIBUTES;
    if (file_attributes == INVALID_FILE_ATTRIBUTES ||
        (file_attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      return;
    const std::optional<std::wstring> folder_path = win32::final_path_of(opened.get(), VOLUME_NAME_NT);
    const std::optional<std::wstring> file_path = win32::final_path_of(file.get(), VOLUME_NAME_NT);
    if (!folder_path || !file_path || fs::path(*file_path).parent_path() != fs::path(*folder_path)) return;
    if (!delete_on_close(file.get())) return;
  }
  (void)delete_on_close(opened.get());  // only when nothing else is in it
}

}  // namespace lk::platform
