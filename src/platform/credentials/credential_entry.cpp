/*
 * Holds the checks and names of a credential entry that do not depend on the system's store. The
 * constructor is private, so outside callers start from open(), which checks the name limits; the
 * secret's size is checked separately.
 */
#include "platform/credentials/credential_entry.h"

#include <cstddef>

namespace lk::platform {

namespace {

constexpr std::size_t kUserLimit = 513;
constexpr std::size_t kTargetLimit = 32767;
constexpr std::size_t kSecretUtf16Limit = 1280;

Error too_long(std::string_view attribute, std::size_t limit) {
  return Error("Attribute '" + std::string(attribute) + "' is longer than platform limit of " +
               std::to_string(limit) + " chars");
}

// UTF-16 code units of UTF-8 text: one per sequence, two for four-byte ones.
std::size_t utf16_length(std::string_view text) {
  // Continuation bytes (10xxxxxx) are skipped and lead bytes from 0xF0 count twice: "é" (C3 A9)
  // gives 1, a four-byte emoji gives 2.
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0U) != 0x80U) ++units;
    if (byte >= 0xF0U) ++units;
  }
  return units;
}

}  // namespace

CredentialEntry::CredentialEntry(std::string service, std::string user)
    : m_service(std::move(service)), m_user(std::move(user)) {}

Result<CredentialEntry> CredentialEntry::open(std::string service, std::string user) {
  if (user.size() > kUserLimit) return too_long("user", kUserLimit);
  CredentialEntry entry(std::move(service), std::move(user));
  if (entry.target_name().size() > kTargetLimit) return too_long("target", kTargetLimit);
  return entry;
}

std::string CredentialEntry::target_name() const {
  return m_user + "." + m_service;
}

bool is_credential_not_found(const Error& error) {
  // Compares the whole text, so an error wrapped in another message is no longer recognised.
  return error.message() == kCredentialNotFound;
}

Result<void> check_secret_size(std::string_view secret) {
  // The check counts UTF-16 units, while the message gives the doubled number: 1280 units take
  // 2560 bytes.
  if (utf16_length(secret) > kSecretUtf16Limit) return too_long("password", kSecretUtf16Limit * 2);
  return ok();
}

}  // namespace lk::platform
