/*
 * Signs in with an identifier and password through one bridge call, then records the outcome. On
 * success the refresh token, the user id and the auto-login choice are saved before the shared
 * session is set, so an error from either save leaves the session unchanged. A refusal by the SDK
 * comes back as a result with its numeric code, whereas a failed call or save is an error.
 */
#include <cstdint>

#include "auth/bridge/bridge_data.h"
#include "auth/sign_in/answer_lines.h"
#include "auth/sign_in/sign_in_commands.h"
#include "auth/sign_in/stored_credentials.h"
#include "debug_log/debug_log.h"

namespace lk::sign_in {
namespace {

// The SDK's result code: the first of "code" and "Code" that holds an
// integer within the signed 64-bit range, its low 32 bits read as signed.
std::optional<std::int32_t> parsed_code(const json::Value& data) {
  for (std::string_view key : {"code", "Code"}) {
    const json::Value* member = data.find(key);
    // A "code" that is missing or not an integer does not end the search; "Code" is tried next.
    if (member == nullptr || !member->is_i64()) continue;
    // Going through unsigned types keeps just the low 32 bits: 4294967295 becomes -1, and
    // 4294967297 becomes 1.
    const auto low_bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*member->as_i64()));
    return static_cast<std::int32_t>(low_bits);
  }
  return std::nullopt;
}

std::string code_text(const std::optional<std::int32_t>& code) {
  return code ? "Some(" + std::to_string(*code) + ")" : "None";
}

// The body holds the password, so it goes to the bridge and is not logged; the log entry before
// the call is built from the id and the auto-login flag.
json::Value login_body(const records::LoginRequest& request) {
  json::Value body = json::Value::Object{};
  body["id"] = request.id;
  body["loginPlatform"] = request.login_platform;
  body["password"] = request.password;
  return body;
}

}  // namespace

Result<records::AuthResult> auth_login(const AuthContext& auth, const records::LoginRequest& request,
                                       const bridge::BridgeWaits& waits) {
  // The refusal comes before the bridge is called, so no password is sent in web SSO mode.
  if (auth.config.web_sso) return refused("native login is disabled in web SSO mode");
  debug_log(auth.config, "auth.login",
            "id=" + request.id + ", auto_login=" + (request.auto_login ? "true" : "false"));
  Result<records::BridgeResponse> answer =
      bridge::call_bridge(auth.config, "login", login_body(request), waits);
  if (!answer) return answer.error();
  const json::Value& data = answer->data;
  const std::optional<std::int32_t> code = parsed_code(data);
  debug_log(auth.config, "auth.login.result",
            answer_summary(*answer) + ", parsed_code=" + code_text(code) +
                ", data=" + bridge::describe_data_keys(data));
  // The code is attached to refusals alone; on success it appears in the log and not in the
  // result.
  if (!answer->success) {
    records::AuthResult result = refused(answer->error.value_or("Login failed"));
    result.code = code;
    return result;
  }

  // An answer without a user id falls back to the identifier that was typed in, and the display
  // name further down falls back to this user id.
  const std::string user_id = bridge::first_string_field(data, bridge::kUserIdKeys).value_or(request.id);
  const std::string token = bridge::first_string_field(data, bridge::kTokenKeys).value_or("");
  const std::optional<std::string> refresh_token =
      bridge::first_string_field(data, bridge::kRefreshTokenKeys);
  // Without a refresh token nothing is written to the credential store, and the sign-in still goes
  // on.
  if (refresh_token) {
    if (Result<void> stored = store_sdk_tokens(auth.config.mode, user_id, *refresh_token); !stored)
      return Error(stored.error().message());
  }
  // The choice is saved for both values, so signing in with auto_login false turns off an earlier
  // true.
  if (Result<void> saved = save_auto_login_setting(auth.config, request.auto_login); !saved)
    return Error(saved.error().message());
  const std::string display_name =
      bridge::first_string_field(data, bridge::kDisplayNameKeys).value_or(user_id);
  // An empty token is logged as a warning and the sign-in still counts as successful.
  if (token.empty()) {
    debug_log(
        auth.config, "auth.login.warning",
        "login returned success but token field was empty; data_keys=" + bridge::describe_data_keys(data));
  }
  auth.session->set(records::AuthSession{user_id, display_name, token, std::nullopt});
  records::AuthResult result;
  result.success = true;
  result.user_id = user_id;
  result.display_name = display_name;
  result.token = token;
  result.refresh_token = refresh_token;
  return result;
}

}  // namespace lk::sign_in
