// Absolute URL parsing, form decoding and encoding, and path building.
//
// Pure text functions with no I/O, shared by every module that builds or
// reads an address. Parsing is deliberately strict: an address with white
// space or control characters, a missing "//" authority or a bad port is
// refused rather than guessed at.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace lk::net {

struct Url {
  std::string scheme{};  // lower case, without ':'
  std::string userinfo{};
  std::string host{};  // lower case; an IPv6 literal without its brackets
  std::optional<std::uint16_t> port{};
  std::string path{};                     // empty or starting with '/'
  std::optional<std::string> query{};     // without the '?'
  std::optional<std::string> fragment{};  // without the '#'
};

// Reads "scheme://[userinfo@]host[:port][/path][?query][#fragment]".
Result<Url> parse_url(std::string_view text);

// True for an absolute http or https address with a non-empty host.
bool is_absolute_http_url(std::string_view text);

using FormPair = std::pair<std::string, std::string>;

// Decodes application/x-www-form-urlencoded text (a query string): pairs in
// order, duplicates kept, '+' read as a space, %XX decoded. A malformed %
// sequence is kept as written; a pair without '=' has an empty value.
std::vector<FormPair> decode_form(std::string_view text);

// Encodes pairs as application/x-www-form-urlencoded text, joined by '&'.
std::string encode_form(const std::vector<FormPair>& pairs);

// Decodes %XX sequences; a malformed sequence is kept as written.
std::string percent_decode(std::string_view text);

// Encodes one path segment: RFC 3986 unreserved characters are kept, every
// other byte becomes %XX in upper case (so '/' cannot split the segment).
std::string encode_path_segment(std::string_view segment);

// The base with its trailing '/' removed, then "/" and each encoded segment.
std::string join_url(std::string_view base, std::initializer_list<std::string_view> segments);

}  // namespace lk::net
