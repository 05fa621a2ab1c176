/*
 * Opens a credential entry for each operation and closes over the service name, so callers deal
 * only in modes and values. The entry names carry the mode, which keeps the sign-ins of different
 * modes apart. Reads and writes pass errors on, while deletion drops them.
 */
#include "auth/sign_in/stored_credentials.h"

#include "platform/credentials/credential_entry.h"
#include "stores/launcher_config_store.h"

namespace lk::sign_in {
namespace {

Result<platform::CredentialEntry> open_entry(std::string user) {
  return platform::CredentialEntry::open(std::string(kCredentialService), std::move(user));
}

Result<void> write_entry(std::string user, std::string_view value) {
  Result<platform::CredentialEntry> entry = open_entry(std::move(user));
  if (!entry) return entry.error();
  return entry->write(value);
}

void remove_entry(std::string user) {
  // An entry that cannot be opened is skipped, and the result of the removal is discarded.
  if (Result<platform::CredentialEntry> entry = open_entry(std::move(user))) (void)entry->remove();
}

}  // namespace

std::string user_id_entry_name(std::string_view mode) {
  // Mode "live" gives "user_id_live"; changing this format would leave existing entries unfound.
  return "user_id_" + std::string(mode);
}

std::string refresh_token_entry_name(std::string_view mode) {
  return "refresh_token_" + std::string(mode);
}

Result<std::string> read_stored_user_id(std::string_view mode) {
  Result<platform::CredentialEntry> entry = open_entry(user_id_entry_name(mode));
  if (!entry) return entry.error();
  return entry->read();
}

Result<void> store_sdk_tokens(std::string_view mode, std::string_view user_id,
                              std::string_view refresh_token) {
  // A failed second write does not undo this first one.
  if (Result<void> written = write_entry(refresh_token_entry_name(mode), refresh_token); !written)
    return written;
  return write_entry(user_id_entry_name(mode), user_id);
}

Result<void> save_auto_login_setting(const AppConfig& config, bool auto_login) {
  // The whole configuration is read and written back, so the settings held in it survive the
  // change of one member.
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return settings.error();
  settings->auto_login = auto_login;
  return write_launcher_config(config, *settings);
}

void delete_stored_credentials(std::string_view mode) {
  // The removals are independent: a failure on the first does not prevent the second.
  remove_entry(refresh_token_entry_name(mode));
  remove_entry(user_id_entry_name(mode));
}

}  // namespace lk::sign_in
