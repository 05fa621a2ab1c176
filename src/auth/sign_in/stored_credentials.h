// The launcher's two entries in the system's credential store, one pair per
// mode: "user_id_{mode}" (the signed-in user's id) and
// "refresh_token_{mode}" (the refresh token of the last sign-in), both under
// the service "com.vantor.lklauncher"; and the auto-login setting in
// launcher-config.json. No password or access token is ever stored.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"

namespace lk::sign_in {

inline constexpr std::string_view kCredentialService = "com.vantor.lklauncher";

std::string user_id_entry_name(std::string_view mode);
std::string refresh_token_entry_name(std::string_view mode);

// The stored user id; a missing entry is an error like any other.
Result<std::string> read_stored_user_id(std::string_view mode);

// Writes the refresh token, then the user id; stops at the first error.
Result<void> store_sdk_tokens(std::string_view mode, std::string_view user_id,
                              std::string_view refresh_token);

// Sets autoLogin in launcher-config.json, keeping the other settings; a file
// that cannot be read as settings is left untouched and its error returned.
Result<void> save_auto_login_setting(const AppConfig& config, bool auto_login);

// Deletes the refresh-token entry, then the user-id entry; never fails.
void delete_stored_credentials(std::string_view mode);

}  // namespace lk::sign_in
