// What the sign-in commands share: the refused AuthResult and the
// "success=..., error=..., data_keys=..." debug-log line of a bridge answer.
#pragma once

#include <optional>
#include <string>

#include "records/bridge.h"
#include "records/sign_in.h"

namespace lk::sign_in {

// success false, `error`, every other field null.
records::AuthResult refused(std::optional<std::string> error);

// "success=<bool>, error=<None|Some(...)>"
std::string answer_summary(const records::BridgeResponse& answer);
// answer_summary() and ", data_keys=<keys>"
std::string answer_summary_with_keys(const records::BridgeResponse& answer);

}  // namespace lk::sign_in
