// The web sign-in deep link: picking it out of the process arguments and
// turning it into the pending web sign-in request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/sign_in.h"

namespace lk {

inline constexpr std::size_t kWebAuthCodeMaxLength = 2048;

// The first argument that starts with "lklauncher:", "lklauncher-review:" or
// "lklauncher-dev:" (exact bytes); none when no argument does.
std::optional<std::string> find_auth_uri_arg(const std::vector<std::string>& args);

// The deep-link scheme that the mode accepts.
std::string_view auth_uri_scheme_for_mode(std::string_view mode);

// Checks the link against the sign-in mode and the launcher's mode. The error
// texts never repeat any part of the link.
Result<records::WebTokenLoginRequest> parse_auth_uri(std::string_view link, bool web_sso,
                                                     std::string_view mode);

}  // namespace lk
