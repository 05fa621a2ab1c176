// The ticket inside a web sign-in code: JSON encoded as base64url without
// padding, checked field by field and against the clock. No error text
// repeats any part of the code or the ticket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "records/bridge.h"

namespace lk::sign_in {

inline constexpr std::size_t kWebAuthAccountIdMaxLength = 128;
inline constexpr std::size_t kWebAuthTokenMaxLength = 4096;
inline constexpr std::int64_t kWebAuthTicketMaxAheadSeconds = 120;

// `now` is the current UTC time in whole seconds since 1970; a ticket must
// expire after it and at most kWebAuthTicketMaxAheadSeconds later.
Result<records::RealWebAuthTicket> decode_web_auth_ticket(std::string_view code, std::int64_t now);

}  // namespace lk::sign_in
