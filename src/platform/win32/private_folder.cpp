// The private folder on Windows: created with the private access list; an
// existing one is opened as itself (a junction or a link is not followed)
// and its attributes, owner and access list are read from that handle.
#include "platform/private_folder.h"

#include <windows.h>

#include <aclapi.h>

#include <array>

#include "platform/os_error.h"
#include "platform/win32/private_security.h"
#include "platform/win32/unique_handle.h"
#include "text/path_text.h"

namespace lk::platform {
namespace {

using win32::UniqueHandle;

// The rights that let an account change the folder or what is in it.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                      FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                      WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// This user, the token's default owner (the Administrators in an elevated
// process), SYSTEM, the Administrators and CREATOR OWNER (who made a file).
class TrustedAccounts {
 public:
  static Result<TrustedAccounts> of_this_process() {
    TrustedAccounts accounts;
    Result<std::vector<unsigned char>> user = win32::process_token_information(TokenUser);
    if (!user) return user.error();
    Result<std::vector<unsigned char>> owner = win32::process_token_information(TokenOwner);
    if (!owner) return owner.error();
    accounts.m_user = std::move(*user);
    accounts.m_owner = std::move(*owner);
    DWORD size = SECURITY_MAX_SID_SIZE;
    for (auto [kind, sid] : {std::pair{WinLocalSystemSid, &accounts.m_system},
                             std::pair{WinBuiltinAdministratorsSid, &accounts.m_administrators},
                             std::pair{WinCreatorOwnerSid, &accounts.m_creator}}) {
      size = SECURITY_MAX_SID_SIZE;
      if (!::CreateWellKnownSid(kind, nullptr, sid->data(), &size)) return last_os_error();
    }
    return accounts;
  }

  bool owns(PSID sid) const {
    return ::EqualSid(sid, user()) || ::EqualSid(sid, owner()) ||
           ::EqualSid(sid, const_cast<unsigned char*>(m_administrators.data()));
  }

  bool may_change(PSID sid) const {
    return owns(sid) || ::EqualSid(sid, const_cast<unsigned char*>(m_system.data())) ||
           ::EqualSid(sid, const_cast<unsigned char*>(m_creator.data()));
  }

 private:
  PSID user() const { return reinterpret_cast<const TOKEN_USER*>(m_user.data())->User.Sid; }
  PSID owner() const { return reinterpret_cast<const TOKEN_OWNER*>(m_owner.data())->Owner; }

  std::vector<unsigned char> m_user;
  std::vector<unsigned char> m_owner;
  std::array<unsigned char, SECURITY_MAX_SID_SIZE> m_system{};
  std::array<unsigned char, SECURITY_MAX_SID_SIZE> m_administrators{};
  std::array<unsigned char, SECURITY_MAX_SID_SIZE> m_creator{};
};

// Every entry that grants a right to change names a trusted account; a
// missing list (everyone may do anything) fails.
bool only_trusted_may_change(const ACL* list, const TrustedAccounts& accounts) {
  if (list == nullptr) return false;
  for (DWORD index = 0; index < list->AceCount; ++index) {
    void* entry = nullptr;
    if (!::GetAce(const_cast<ACL*>(list), index, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & kChangeRights) != 0 && !accounts.may_change(sid)) return false;
  }
  return true;
}

Result<bool> is_private(HANDLE folder) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(folder, &information)) return last_os_error();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return false;
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read =
      ::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &list, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) return os_error(static_cast<int>(read));
  const win32::SecurityDescriptor held(descriptor);
  Result<TrustedAccounts> accounts = TrustedAccounts::of_this_process();
  if (!accounts) return accounts.error();
  return owner != nullptr && accounts->owns(owner) && only_trusted_may_change(list, *accounts);
}

}  // namespace

Result<void> open_private_folder(const std::filesystem::path& path) {
  Result<win32::SecurityDescriptor> security = win32::private_folder_security();
  if (!security) return security.error();
  SECURITY_ATTRIBUTES attributes{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                 .lpSecurityDescriptor = security->get(),
                                 .bInheritHandle = FALSE};
  if (!::CreateDirectoryW(path.c_str(), &attributes) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return last_os_error();
  const UniqueHandle folder(
      ::CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.valid()) return last_os_error();
  Result<bool> checked = is_private(folder.get());
  if (!checked) return checked.error();
  // Wine opens the host's link as its target, whose handle shows no reparse
  // point; the path's own attributes still do.
  const DWORD attributes_of_path = ::GetFileAttributesW(path.c_str());
  if (!*checked || attributes_of_path == INVALID_FILE_ATTRIBUTES ||
      (attributes_of_path & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return Error("folder is not private: " + text::path_to_utf8(path));
  return ok();
}

}  // namespace lk::platform
