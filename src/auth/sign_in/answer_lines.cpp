/*
 * Gives the sign-in commands one shape for refusals and one for logged answers. The summaries name
 * the data's keys and leave out their values.
 */
#include "auth/sign_in/answer_lines.h"

#include "auth/bridge/bridge_data.h"

namespace lk::sign_in {

records::AuthResult refused(std::optional<std::string> error) {
  // Only the error is set here; success and the other fields keep the defaults of AuthResult.
  records::AuthResult result;
  result.error = std::move(error);
  return result;
}

std::string answer_summary(const records::BridgeResponse& answer) {
  return std::string("success=") + (answer.success ? "true" : "false") +
         ", error=" + bridge::debug_optional_text(answer.error);
}

std::string answer_summary_with_keys(const records::BridgeResponse& answer) {
  return answer_summary(answer) + ", data_keys=" + bridge::describe_data_keys(answer.data);
}

}  // namespace lk::sign_in
