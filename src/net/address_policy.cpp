/*
 * Decides whether an address may be fetched, from its parsed scheme and host.
 * is_allowed_remote_address gives the plain yes or no, and check_request_address builds on it to
 * give a request an error it can report. Both parse the address afresh and keep no state, so they
 * can be called in any order.
 */
#include "net/address_policy.h"

#include "net/url.h"

namespace lk::net {
namespace {

// An IPv4 literal in 127.0.0.0/8 (not a name that merely starts so).
bool is_ipv4_loopback(std::string_view host) {
  if (!host.starts_with("127.")) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3 && !host.ends_with('.') && host.find("..") == std::string_view::npos;
}

bool is_loopback_host(std::string_view host) {
  return host == "localhost" || host == "::1" || is_ipv4_loopback(host);
}

}  // namespace

Result<void> check_request_address(std::string_view address) {
  if (const Result<Url> url = parse_url(address); !url) return url.error();
  if (!is_absolute_http_url(address)) return Error("invalid URL: not an http or https address");
  // A development build skips this test, so here plain http passes to hosts other than loopback
  // too.
  if (!LK_DEVELOPMENT_BUILD && !is_allowed_remote_address(address)) {
    return Error("plain http is refused, this build fetches over https only: " + std::string(address));
  }
  return ok();
}

bool is_allowed_remote_address(std::string_view address) {
  Result<Url> url = parse_url(address);
  if (!url || url->host.empty()) return false;
  if (url->scheme == "https") return true;
  return LK_DEVELOPMENT_BUILD && url->scheme == "http" && is_loopback_host(url->host);
}

}  // namespace lk::net
