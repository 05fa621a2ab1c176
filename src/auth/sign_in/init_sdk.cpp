/*
 * Sends the selected SDK profile, together with the launcher's mode, to the bridge as "init_sdk"
 * and logs both the request and the answer.
 */
#include "auth/bridge/sdk_profile.h"
#include "auth/sign_in/answer_lines.h"
#include "auth/sign_in/sign_in_commands.h"
#include "debug_log/debug_log.h"

namespace lk::sign_in {

Result<bool> init_sdk(const AuthContext& auth, const bridge::BridgeWaits& waits) {
  const bridge::SdkProfile profile = bridge::sdk_profile(auth.config);
  json::Value body = bridge::sdk_config_json(profile);
  // The mode is an extra member beside the profile's own seven.
  body["mode"] = auth.config.mode;
  debug_log(auth.config, "auth.init_sdk",
            "mode=" + auth.config.mode + ", is_test_mode=" + (profile.is_test_mode ? "true" : "false"));
  Result<records::BridgeResponse> answer = bridge::call_bridge(auth.config, "init_sdk", body, waits);
  if (!answer) return answer.error();
  debug_log(auth.config, "auth.init_sdk.result", answer_summary(*answer));
  // False means that the bridge answered without success; a call that got no answer returned an
  // error above.
  return answer->success;
}

}  // namespace lk::sign_in
