// The parts of a deep link that the sign-in reads, split the way browsers
// split an absolute URL of a scheme without special rules: the scheme is
// lower-cased, a host after "//" stays as written, "." and ".." path segments
// are resolved, and an opaque path ("scheme:text") is kept whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lk {

struct LinkUrl {
  std::string scheme;
  std::optional<std::string> host;  // only with "//"
  std::string path;
  std::optional<std::string> query;  // without the '?'; "" for a lone '?'
};

// Fails on a missing or malformed scheme, a forbidden character in the host,
// userinfo or a port without a host, or a port that is not a number up to 65535.
Result<LinkUrl> parse_link_url(std::string_view text);

}  // namespace lk
