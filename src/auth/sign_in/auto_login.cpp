/*
 * Signs the user in without a password through three bridge actions in a row: get_stored_tokens,
 * refresh_token and token_login. Each step needs the tokens of the one before, so the first
 * failure ends the chain. A failed call is returned as an error, while an answer without success
 * becomes a refused result. The shared session is set near the end, after a usable user id is
 * known, so the earlier exits leave it as it was.
 */
#include "auth/bridge/bridge_data.h"
#include "auth/sign_in/answer_lines.h"
#include "auth/sign_in/sign_in_commands.h"
#include "auth/sign_in/stored_credentials.h"
#include "debug_log/debug_log.h"
#include "stores/launcher_config_store.h"

namespace lk::sign_in {
namespace {

json::Value token_pair(const std::string& token, const std::string& refresh_token) {
  json::Value body = json::Value::Object{};
  body["refreshToken"] = refresh_token;
  body["token"] = token;
  return body;
}

// One bridge action whose answer is logged under `event` with its keys.
Result<records::BridgeResponse> logged_call(const AuthContext& auth, std::string_view action,
                                            const json::Value& body, std::string_view event,
                                            const bridge::BridgeWaits& waits) {
  Result<records::BridgeResponse> answer = bridge::call_bridge(auth.config, action, body, waits);
  // Only an answer is logged; a failed call goes back to the caller without an entry.
  if (answer) debug_log(auth.config, event, answer_summary_with_keys(*answer));
  return answer;
}

}  // namespace

Result<records::AuthResult> auth_auto_login(const AuthContext& auth, const bridge::BridgeWaits& waits) {
  const AppConfig& config = auth.config;
  // This check precedes all other work, so in web SSO mode neither the settings file nor the
  // bridge is touched.
  if (config.web_sso) {
    debug_log(config, "auth.auto_login", "skipped in web SSO mode");
    return refused("Auto login is disabled in web SSO mode");
  }
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return Error(settings.error().message());
  if (!settings->auto_login) {
    debug_log(config, "auth.auto_login", "auto login disabled");
    return refused("Auto login disabled");
  }
  // The stored id is a fallback for a login answer that carries none. Failing to read it does not
  // stop the sign-in here.
  std::optional<std::string> stored_user_id;
  if (Result<std::string> stored = read_stored_user_id(config.mode)) {
    stored_user_id = *stored;
    debug_log(config, "auth.auto_login", "stored user id=" + *stored);
  }

  Result<records::BridgeResponse> stored_tokens =
      logged_call(auth, "get_stored_tokens", json::Value::Object{}, "auth.auto_login.stored_tokens", waits);
  if (!stored_tokens) return stored_tokens.error();
  if (!stored_tokens->success) return refused(stored_tokens->error.value_or("Stored SDK tokens not found"));
  std::string token = bridge::first_string_field(stored_tokens->data, bridge::kTokenKeys).value_or("");
  std::string refresh_token =
      bridge::first_string_field(stored_tokens->data, bridge::kRefreshTokenKeys).value_or("");
  // Both tokens are required, since the refresh call sends the pair. A missing field was turned
  // into "" above, so this test covers missing and empty alike.
  if (token.empty() || refresh_token.empty()) return refused("Stored SDK tokens not found");

  Result<records::BridgeResponse> refreshed =
      logged_call(auth, "refresh_token", token_pair(token, refresh_token), "auth.auto_login.refresh", waits);
  if (!refreshed) return refreshed.error();
  if (!refreshed->success) return refused(refreshed->error);
  // A refresh answer may leave out either token; the previous one then stays in use. If only a new
  // access token comes back, it is paired with the old refresh token.
  token = bridge::first_string_field(refreshed->data, bridge::kTokenKeys).value_or(token);
  refresh_token =
      bridge::first_string_field(refreshed->data, bridge::kRefreshTokenKeys).value_or(refresh_token);

  Result<records::BridgeResponse> signed_in = logged_call(
      auth, "token_login", token_pair(token, refresh_token), "auth.auto_login.token_login", waits);
  if (!signed_in) return signed_in.error();
  if (!signed_in->success) return refused(signed_in->error);
  // The login answer is read for the user id alone; the tokens remain those from the refresh step.
  std::optional<std::string> user_id = bridge::first_string_field(signed_in->data, bridge::kUserIdKeys);
  if (!user_id) user_id = stored_user_id;
  // The literal id "user" is refused just like a missing or empty one.
  if (!user_id || user_id->empty() || *user_id == "user") return refused("Stored user id not found");

  (void)store_sdk_tokens(config.mode, *user_id, refresh_token);
  // The user id also serves as the display name here.
  auth.session->set(records::AuthSession{*user_id, *user_id, token, std::nullopt});
  records::AuthResult result;
  result.success = true;
  result.user_id = *user_id;
  result.display_name = *user_id;
  result.token = token;
  result.refresh_token = refresh_token;
  return result;
}

}  // namespace lk::sign_in
