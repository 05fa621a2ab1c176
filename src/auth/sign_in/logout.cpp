/*
 * Clears the launcher's own state first and the SDK's tokens last, so a failing bridge call cannot
 * keep the user signed in locally.
 */
#include "auth/sign_in/answer_lines.h"
#include "auth/sign_in/sign_in_commands.h"
#include "auth/sign_in/stored_credentials.h"
#include "debug_log/debug_log.h"

namespace lk::sign_in {

void auth_logout(const AuthContext& auth, const bridge::BridgeWaits& waits) {
  auth.session->set(std::nullopt);
  // The entries are named by mode, so those of other modes stay.
  delete_stored_credentials(auth.config.mode);
  (void)save_auto_login_setting(auth.config, false);
  Result<records::BridgeResponse> answer =
      bridge::call_bridge(auth.config, "clear_stored_tokens", json::Value::Object{}, waits);
  if (answer) debug_log(auth.config, "auth.logout.clear_tokens", answer_summary(*answer));
}

}  // namespace lk::sign_in
