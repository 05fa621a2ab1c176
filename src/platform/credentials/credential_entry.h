// Secrets kept by the system's credential store (the Windows Credential
// Manager; the Secret Service, such as GNOME Keyring, on Linux), addressed
// by a service and a user name. Nothing is ever written to a plain file.
//
//   Result<CredentialEntry> entry = CredentialEntry::open("com.vantor.lklauncher", "user_id_live");
//   if (entry) Result<std::string> id = entry->read();
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace lk::platform {

// The error texts of the store, as callers show them.
inline constexpr std::string_view kCredentialNotFound = "No matching entry found in secure storage";

class CredentialEntry {
 public:
  // Checks the Windows limits (a user name of at most 513 bytes, a target
  // name "<user>.<service>" of at most 32767) on every system, so an entry
  // that works here works there too.
  static Result<CredentialEntry> open(std::string service, std::string user);

  const std::string& service() const { return m_service; }
  const std::string& user() const { return m_user; }
  // "<user>.<service>", the name of the entry in the Windows store.
  std::string target_name() const;

  // The stored text; kCredentialNotFound when there is none.
  Result<std::string> read() const;
  // Creates the entry or replaces its text (at most 1280 UTF-16 code units).
  Result<void> write(std::string_view secret) const;
  // Removes the entry; kCredentialNotFound when there was none.
  Result<void> remove() const;

 private:
  CredentialEntry(std::string service, std::string user);

  std::string m_service;
  std::string m_user;
};

// True for the error of an entry that does not exist.
bool is_credential_not_found(const Error& error);

// The check of the secret's size that write() makes: an error naming the
// limit, or success.
Result<void> check_secret_size(std::string_view secret);

}  // namespace lk::platform
