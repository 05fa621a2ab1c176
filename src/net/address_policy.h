// Which remote addresses the launcher fetches from: https everywhere, and in
// development builds also plain http to a loopback host (the local test and
// demo servers). Checked before a request is made, so an address from the
// configuration or from a remote document can never make the launcher talk
// in clear text to another machine.
#pragma once

#include <string_view>

#include "base/result.h"

namespace lk::net {

// True for an absolute https address, or, in development builds, an http
// address whose host is 127.0.0.0/8, ::1 or "localhost".
bool is_allowed_remote_address(std::string_view address);

// What every HTTP client checks before it sends a request: an absolute http
// or https address and, whatever its caller checked, in an installed build
// no plain http ("plain http is refused, this build fetches over https
// only: <address>").
Result<void> check_request_address(std::string_view address);

}  // namespace lk::net
