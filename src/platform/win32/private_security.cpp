/*
 * Builds the security descriptor for a private folder as SDDL text around the current user's SID,
 * and reads the records of this process's token that the SID comes from.
 */
#include "platform/win32/private_security.h"

#include <sddl.h>

#include <string>

#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"

namespace lk::platform::win32 {
namespace {

// This process's user as SDDL text ("S-1-5-21-...").
Result<std::wstring> current_user_sid() {
  Result<std::vector<unsigned char>> user = process_token_information(TokenUser);
  if (!user) return user.error();
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user->data())->User.Sid, &text))
    return last_os_error();
  // The API allocated `text`, so it is copied before `LocalFree` releases it.
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

}  // namespace

Result<std::vector<unsigned char>> process_token_information(TOKEN_INFORMATION_CLASS kind) {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return last_os_error();
  const UniqueHandle token(raw_token);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), kind, nullptr, 0, &size);
  // The first query has no buffer and only reports the size needed; a size of 0 means that it
  // failed for another reason. The SID pointer inside the record points into this same buffer, so
  // the vector must outlive every use of that SID.
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token.get(), kind, buffer.data(), size, &size))
    return last_os_error();
  return buffer;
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

}  // namespace lk::platform::win32
