/*
 * Reads, stores and clears secrets through libsecret's blocking calls, which find an entry by its
 * service and username attributes. Each method takes ownership of the GError and reports it before
 * looking at the result, because a null secret or a false removal means "no such entry" only when
 * there was no error.
 */
#include "platform/credentials/credential_entry.h"

#include <libsecret/secret.h>

#include <memory>

#include "text/utf8.h"

namespace lk::platform {

namespace {

// One schema for every entry: the service and the user name find it.
const SecretSchema* credential_schema() {
  // Built once, on first use, and kept until the process ends, so the pointer handed to libsecret
  // stays valid.
  static const SecretSchema schema = [] {
    SecretSchema value{};
    value.name = "org.lklauncher.Credential";
    value.flags = SECRET_SCHEMA_NONE;
    value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    value.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The null name marks the end of the attribute list.
    value.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return value;
  }();
  return &schema;
}

struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

// A failure to reach the store at all (no session bus, no Secret Service)
// reads differently from a failure inside it.
Error store_error(const GError& error) {
  const bool unreachable = error.domain == G_DBUS_ERROR || error.domain == G_IO_ERROR;
  // The text is copied, so the returned Error outlives the GError that the caller frees.
  const std::string text = error.message != nullptr ? error.message : "unknown error";
  return Error(unreachable ? "Couldn't access platform secure storage: " + text
                           : "Platform secure storage failure: " + text);
}

}  // namespace

Result<std::string> CredentialEntry::read() const {
  GError* raw_error = nullptr;
  // The final null ends the variadic list of attribute names and values; without it libsecret
  // would read past the arguments.
  gchar* secret = secret_password_lookup_sync(credential_schema(), nullptr, &raw_error, "service",
                                              m_service.c_str(), "username", m_user.c_str(), nullptr);
  // Owned from here on, so that each return below frees it; it stays null when the call reported
  // no error.
  const ErrorPointer error(raw_error);
  if (error) return store_error(*error);
  if (secret == nullptr) return Error(std::string(kCredentialNotFound));
  std::string text(secret);
  // The text was copied above because libsecret's buffer must go back through its own free
  // function, which also wipes it.
  secret_password_free(secret);
  if (!is_valid_utf8(text)) return Error("Password cannot be UTF-8 encoded");
  return text;
}

Result<void> CredentialEntry::write(std::string_view secret) const {
  // The same limit as on Windows, checked before the store is contacted.
  if (auto size = check_secret_size(secret); !size) return size;
  // The view need not end in a zero byte, which the C call requires.
  const std::string text(secret);
  // The label is for people looking through their keyring; lookups go by the attributes alone.
  const std::string label = m_user + " for " + m_service;
  GError* raw_error = nullptr;
  const gboolean stored = secret_password_store_sync(
      credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr, &raw_error,
      "service", m_service.c_str(), "username", m_user.c_str(), nullptr);
  const ErrorPointer error(raw_error);
  if (error) return store_error(*error);
  if (!stored) return Error("Platform secure storage failure: the secret was not stored");
  return ok();
}

Result<void> CredentialEntry::remove() const {
  GError* raw_error = nullptr;
  const gboolean removed = secret_password_clear_sync(credential_schema(), nullptr, &raw_error, "service",
                                                      m_service.c_str(), "username", m_user.c_str(), nullptr);
  const ErrorPointer error(raw_error);
  if (error) return store_error(*error);
  // False without an error means that no entry matched.
  if (!removed) return Error(std::string(kCredentialNotFound));
  return ok();
}

}  // namespace lk::platform
