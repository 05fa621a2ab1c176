/*
 * Exchanges a web ticket for a session. The request's code is decoded here, the ticket's two
 * tokens go to the bridge, and the bridge's answer, completed from the ticket, becomes both the
 * returned result and the stored session. The session is set last, so every refusal or failure
 * before that leaves it as it was.
 */
#include "auth/bridge/bridge_data.h"
#include "auth/last_provider.h"
#include "auth/sign_in/answer_lines.h"
#include "auth/sign_in/sign_in_commands.h"
#include "auth/sign_in/web_ticket.h"
#include "debug_log/debug_log.h"

namespace lk::sign_in {

Result<records::AuthResult> auth_web_token_login(const AuthContext& auth,
                                                 const records::WebTokenLoginRequest& request,
                                                 std::int64_t now, const bridge::BridgeWaits& waits) {
  if (!auth.config.web_sso) return refused("web SSO is disabled in native auth mode");
  if (!request.is_test) return refused("production web SSO login is not available yet");
  Result<records::RealWebAuthTicket> ticket = decode_web_auth_ticket(request.code, now);
  if (!ticket) return ticket.error();

  json::Value body = json::Value::Object{};
  body["refreshToken"] = ticket->refresh_token;
  body["token"] = ticket->token;
  Result<records::BridgeResponse> answer = bridge::call_bridge(auth.config, "token_login", body, waits);
  if (!answer) return answer.error();
  // Logged before the success check, so refused answers reach the log too.
  debug_log(auth.config, "auth.web_token_login.result", answer_summary_with_keys(*answer));
  if (!answer->success) return refused(answer->error.value_or("web sign-in failed"));

  const json::Value& data = answer->data;
  records::AuthResult result;
  result.success = true;
  // The bridge's fields win and the ticket fills the gaps. user_id must be settled first, because
  // display_name falls back to it.
  result.user_id = bridge::first_string_field(data, bridge::kUserIdKeys).value_or(ticket->account_id);
  result.display_name = bridge::first_string_field(data, bridge::kDisplayNameKeys).value_or(*result.user_id);
  result.token = bridge::first_string_field(data, bridge::kTokenKeys).value_or(ticket->token);
  result.refresh_token =
      bridge::first_string_field(data, bridge::kRefreshTokenKeys).value_or(ticket->refresh_token);
  // The result of storing the provider is dropped, so a failed write does not fail the sign-in.
  const records::AuthProvider provider = request.provider.value_or(records::AuthProvider::larkmoor);
  (void)write_last_provider(auth.config, provider);
  auth.session->set(records::AuthSession{*result.user_id, *result.display_name, *result.token, provider});
  return result;
}

}  // namespace lk::sign_in
