// Entries of the Windows Credential Manager: generic credentials named
// "<user>.<service>", kept for the user on every machine of the domain
// (CRED_PERSIST_ENTERPRISE), the secret stored as UTF-16 without a final zero.
#include "platform/credentials/credential_entry.h"

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <wincred.h>

#include <cstring>
#include <vector>

#include "platform/win32/wide_text.h"

namespace lk::platform {

namespace {

constexpr std::size_t kCommentLimit = 256;

// Codes outside the list are given by number: 5 becomes "Windows error code 5".
std::string windows_error_name(DWORD code) {
  switch (code) {
    case ERROR_NO_SUCH_LOGON_SESSION:
      return "Windows ERROR_NO_SUCH_LOGON_SESSION";
    case ERROR_NOT_FOUND:
      return "Windows ERROR_NOT_FOUND";
    case ERROR_BAD_USERNAME:
      return "Windows ERROR_BAD_USERNAME";
    case ERROR_INVALID_FLAGS:
      return "Windows ERROR_INVALID_FLAGS";
    case ERROR_INVALID_PARAMETER:
      return "Windows ERROR_INVALID_PARAMETER";
    default:
      return "Windows error code " + std::to_string(code);
  }
}

// Without a logon session there is no store to reach at all; anything else
// is a failure inside it.
Error store_error(DWORD code) {
  if (code == ERROR_NO_SUCH_LOGON_SESSION)
    return Error("Couldn't access platform secure storage: " + windows_error_name(code));
  return Error("Platform secure storage failure: " + windows_error_name(code));
}

struct CredentialDeleter {
  void operator()(CREDENTIALW* credential) const { ::CredFree(credential); }
};

}  // namespace

Result<std::string> CredentialEntry::read() const {
  const std::wstring target = win32::to_wide(target_name());
  CREDENTIALW* raw = nullptr;
  if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
    // Taken straight after the failed call, since a later system call may overwrite it.
    const DWORD code = ::GetLastError();
    if (code == ERROR_NOT_FOUND) return Error(std::string(kCredentialNotFound));
    return store_error(code);
  }
  // CredReadW allocates the credential and its blob together and CredFree() releases both, so the
  // secret has to be copied out before this goes out of scope.
  const std::unique_ptr<CREDENTIALW, CredentialDeleter> credential(raw);
  // UTF-16 needs two bytes a unit: 8 bytes make 4 units, while 7 cannot be such text.
  if (credential->CredentialBlobSize % 2 != 0) return Error("Password cannot be UTF-8 encoded");
  std::wstring secret(credential->CredentialBlobSize / 2, L'\0');
  // The blob has no final zero, so its byte count decides the length. An empty secret skips the
  // copy, because memcpy must not be given a null pointer even for zero bytes.
  if (!secret.empty()) std::memcpy(secret.data(), credential->CredentialBlob, credential->CredentialBlobSize);
  std::optional<std::string> text = win32::to_utf8_exact(secret);
  if (!text) return Error("Password cannot be UTF-8 encoded");
  return *text;
}

Result<void> CredentialEntry::write(std::string_view secret) const {
  if (auto size = check_secret_size(secret); !size) return size;
  const std::string comment = m_user + " for " + m_service;
  // Counted in UTF-8 bytes, " for " included: a user of 12 and a service of 20 make 37. This is
  // tighter than the limits of open(), so an entry with a user name of 300 bytes can be opened but
  // not written.
  if (comment.size() > kCommentLimit) {
    return Error("Attribute 'comment' is longer than platform limit of " + std::to_string(kCommentLimit) +
                 " chars");
  }
  // CREDENTIALW takes pointers to non-const text, hence these mutable strings; they must live
  // until CredWriteW returns.
  std::wstring target = win32::to_wide(target_name());
  std::wstring user = win32::to_wide(m_user);
  std::wstring wide_comment = win32::to_wide(comment);
  std::wstring blob = win32::to_wide(secret);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.Flags = 0;
  credential.TargetName = target.data();
  credential.UserName = user.data();
  credential.Comment = wide_comment.data();
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.AttributeCount = 0;
  // The size is in bytes and leaves out the final zero: 4 units give 8. The largest secret that
  // check_secret_size() lets through gives 2560, the most that Windows accepts for a blob.
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
  credential.CredentialBlob = blob.empty() ? nullptr : reinterpret_cast<LPBYTE>(blob.data());
  // An existing credential with the same target name and type is replaced.
  if (!::CredWriteW(&credential, 0)) return store_error(::GetLastError());
  return ok();
}

Result<void> CredentialEntry::remove() const {
  const std::wstring target = win32::to_wide(target_name());
  if (!::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
    const DWORD code = ::GetLastError();
    // Gives the shared text, so is_credential_not_found() recognises a missing entry here as it
    // does after read().
    if (code == ERROR_NOT_FOUND) return Error(std::string(kCredentialNotFound));
    return store_error(code);
  }
  return ok();
}

}  // namespace lk::platform
