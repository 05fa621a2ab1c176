// The bodies of the sign-in commands. Each answers a refusal of the sign-in
// itself (wrong mode, automatic sign-in off, the SDK saying no, missing
// tokens, a production web ticket) as an AuthResult with success false, and
// fails only when the bridge, the ticket, the credential store or the
// settings file fails. No password, token or ticket reaches the debug log.
#pragma once

#include <cstdint>

#include "auth/auth_context.h"
#include "auth/bridge/bridge_call.h"
#include "base/result.h"
#include "records/sign_in.h"

namespace lk::sign_in {

// "init_sdk": asks the bridge to initialise the SDK; answers its success.
Result<bool> init_sdk(const AuthContext& auth, const bridge::BridgeWaits& waits = {});

// "auth_login": identifier and password, native mode only.
Result<records::AuthResult> auth_login(const AuthContext& auth, const records::LoginRequest& request,
                                       const bridge::BridgeWaits& waits = {});

// "auth_auto_login": the SDK's stored tokens, refreshed, then a token login.
Result<records::AuthResult> auth_auto_login(const AuthContext& auth, const bridge::BridgeWaits& waits = {});

// "auth_logout": forgets the session, the stored entries, the auto-login
// setting and the SDK's stored tokens; every failure is dropped.
void auth_logout(const AuthContext& auth, const bridge::BridgeWaits& waits = {});

// "auth_web_token_login": a test ticket from a web sign-in link. `now` is
// the current UTC time in whole seconds since 1970.
Result<records::AuthResult> auth_web_token_login(const AuthContext& auth,
                                                 const records::WebTokenLoginRequest& request,
                                                 std::int64_t now, const bridge::BridgeWaits& waits = {});

}  // namespace lk::sign_in
