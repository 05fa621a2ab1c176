// The private copy on Windows: the folder is created, under a name not yet
// taken, with a protected access list of its own (nothing inherited from
// the parent) that gives full control to this user, SYSTEM and the
// Administrators alone; the file inherits that list and is created with
// CREATE_NEW, which also refuses a link of that name.
#include "platform/private_copy.h"

#include <windows.h>

#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/random_name.h"
#include "platform/tree_removal.h"
#include "platform/win32/handle_io.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace lk::platform {

namespace fs = std::filesystem;
using win32::UniqueHandle;

namespace {

constexpr DWORD kReadBytes = 65536;
constexpr int kNameAttempts = 32;

struct LocalFreeDeleter {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreeDeleter>;

// This process's user as SDDL text ("S-1-5-21-...").
Result<std::wstring> current_user_sid() {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return last_os_error();
  const UniqueHandle token(raw_token);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
    return last_os_error();
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
    return last_os_error();
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

// "P": protected, so the parent's entries are not inherited; "OICI": files
// and folders made inside inherit these entries.
Result<SecurityDescriptor> private_folder_security() {
  Result<std::wstring> user = current_user_sid();
  if (!user) return user.error();
  const std::wstring sddl = L"D:P(A;OICI;FA;;;" + *user + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
    return last_os_error();
  return SecurityDescriptor(descriptor);
}

Result<fs::path> create_private_folder(const fs::path& parent, std::string_view folder_prefix) {
  Result<SecurityDescriptor> security = private_folder_security();
  if (!security) return security.error();
  SECURITY_ATTRIBUTES attributes{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                 .lpSecurityDescriptor = security->get(),
                                 .bInheritHandle = FALSE};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    fs::path folder = parent / win32::to_wide(std::string(folder_prefix) + random_name_suffix());
    if (::CreateDirectoryW(folder.c_str(), &attributes)) return folder;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return last_os_error();
  }
  return os_error(ERROR_ALREADY_EXISTS);
}

Result<void> copy_in_pieces(const fs::path& source, const fs::path& target, const CopyPieceSink& on_piece) {
  const UniqueHandle input(::CreateFileW(source.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input.valid()) return last_os_error();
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

}  // namespace

Result<fs::path> copy_into_private_folder(const fs::path& source, const fs::path& parent,
                                          std::string_view folder_prefix, std::string_view file_name,
                                          const CopyPieceSink& on_piece) {
  Result<fs::path> folder = create_private_folder(parent, folder_prefix);
  if (!folder) return folder.error();
  const fs::path copy = *folder / win32::to_wide(file_name);
  Result<void> copied = copy_in_pieces(source, copy, on_piece);
  if (!copied) {
    (void)remove_tree(*folder);
    return copied.error();
  }
  return copy;
}

}  // namespace lk::platform
