// Reading the sign-in mode and the login provider from loose text (settings,
// environment, links): blanks around the text and ASCII letter case do not
// matter.
#pragma once

#include <optional>
#include <string_view>

#include "records/launcher_settings.h"
#include "records/sign_in.h"

namespace lk {

// "native" -> Native; "web" and "web-sso" -> WebSso; anything else none.
std::optional<records::AuthMode> parse_auth_mode(std::string_view text);

// "quenby" -> Quenby; "larkmoor" -> Larkmoor; anything else none.
std::optional<records::AuthProvider> parse_auth_provider(std::string_view text);

}  // namespace lk
