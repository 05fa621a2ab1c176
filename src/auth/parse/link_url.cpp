/*
 * Splits a deep link from the outside in: the ends and line breaks are cleaned, the scheme is cut
 * off at the first colon, then the fragment and the query are removed, and what remains is read as
 * authority and path. Pieces are views into one cleaned string until they are copied into the
 * LinkUrl. The fragment, userinfo and port are dropped, though a malformed port still fails the
 * link.
 */
#include "auth/parse/link_url.h"

#include <vector>

#include "text/unicode_text.h"

namespace lk {
namespace {

bool is_alpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_c0_or_space(char c) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and would be
  // trimmed as if they were controls.
  return static_cast<unsigned char>(c) <= 0x20;
}

// Leading and trailing C0 controls and spaces go; tabs and line breaks
// anywhere are removed, as browsers do before they parse.
std::string clean_input(std::string_view text) {
  while (!text.empty() && is_c0_or_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back()))
    text.remove_suffix(1);
  std::string cleaned;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  return cleaned;
}

bool is_forbidden_host_character(char c) {
  // The explicit length keeps the leading NUL in the set; without it the view would end at that
  // byte and be empty.
  constexpr std::string_view forbidden("\0\t\n\r #/:<>?@[\\]^|", 17);
  return forbidden.find(c) != std::string_view::npos;
}

bool is_dot_segment(std::string_view segment, bool two) {
  // Folding lets "%2E" match as well as "%2e", so an encoded dot counts as a dot.
  const std::string folded = text::ascii_lower(segment);
  return two ? (folded == ".." || folded == ".%2e" || folded == "%2e." || folded == "%2e%2e")
             : (folded == "." || folded == "%2e");
}

// Resolves "." and ".." segments of a path that starts with '/'.
std::string resolve_path(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 1;
  // The bound includes path.size() so that a trailing slash yields one last empty segment: "/a/"
  // gives "a" and "", which join to "/a/" again.
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view segment = path.substr(start, end - start);
    const bool last = slash == std::string_view::npos;
    if (is_dot_segment(segment, true)) {
      // At the root there is nothing to pop, so "/../a" becomes "/a".
      if (!segments.empty()) segments.pop_back();
      // A final dot segment leaves an empty one behind to keep the closing slash: "/a/b/.."
      // becomes "/a/".
      if (last) segments.emplace_back();
    } else if (is_dot_segment(segment, false)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string resolved;
  for (std::string_view segment : segments) {
    resolved += '/';
    resolved.append(segment);
  }
  return resolved;
}

Result<std::string> parse_authority(std::string_view authority) {
  // The last '@' ends the userinfo, so "a@b@auth" has the host "auth".
  const std::size_t at = authority.rfind('@');
  const bool has_userinfo = at != std::string_view::npos;
  std::string_view host_port = has_userinfo ? authority.substr(at + 1) : authority;
  std::string_view host = host_port;
  // A bracketed host contains colons of its own, so its end is found by ']' and not by the first
  // colon: "[::1]:80" splits into "[::1]" and ":80".
  if (!host_port.empty() && host_port.front() == '[') {
    const std::size_t close = host_port.find(']');
    if (close == std::string_view::npos) return Error("invalid host");
    host = host_port.substr(0, close + 1);
    host_port.remove_prefix(close + 1);
    if (!host_port.empty() && host_port.front() != ':') return Error("invalid host");
  } else {
    const std::size_t colon = host_port.find(':');
    host = host_port.substr(0, colon);
    host_port = colon == std::string_view::npos ? std::string_view() : host_port.substr(colon);
  }
  if (!host_port.empty()) {  // ":port"
    const std::string_view port = host_port.substr(1);
    // Five digits at most keep the sum at or below 99999, so it cannot overflow before the range
    // check. An empty port, as in "auth:", passes.
    if (port.size() > 5) return Error("invalid port");
    unsigned value = 0;
    for (char c : port) {
      if (!is_digit(c)) return Error("invalid port");
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return Error("invalid port");
  }
  if (host.empty() && (has_userinfo || !host_port.empty())) return Error("missing host");
  // Brackets and colons are in the forbidden set, so a bracketed host has to skip this scan.
  if (host.empty() || host.front() != '[') {
    for (char c : host) {
      if (is_forbidden_host_character(c)) return Error("invalid host");
    }
  }
  return std::string(host);
}

}  // namespace

Result<LinkUrl> parse_link_url(std::string_view raw) {
  // The views below point into this string, so it must outlive them.
  const std::string cleaned = clean_input(raw);
  std::string_view input = cleaned;
  const std::size_t colon = input.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(input.front()))
    return Error("missing scheme");
  for (char c : input.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return Error("invalid scheme");
  }
  LinkUrl url;
  url.scheme = text::ascii_lower(input.substr(0, colon));
  input.remove_prefix(colon + 1);

  // The fragment goes before the query is sought, because a '?' after '#' belongs to the fragment:
  // "x:a#b?c" has the path "a" and no query.
  const std::size_t hash = input.find('#');
  if (hash != std::string_view::npos) input = input.substr(0, hash);
  const std::size_t question = input.find('?');
  if (question != std::string_view::npos) {
    url.query = std::string(input.substr(question + 1));
    input = input.substr(0, question);
  }

  if (input.substr(0, 2) == "//") {
    input.remove_prefix(2);
    const std::size_t slash = input.find('/');
    Result<std::string> host = parse_authority(input.substr(0, slash));
    if (!host) return host.error();
    url.host = std::move(*host);
    input = slash == std::string_view::npos ? std::string_view() : input.substr(slash);
    url.path = input.empty() ? std::string() : resolve_path(input);
  } else if (!input.empty() && input.front() == '/') {
    url.path = resolve_path(input);
  } else {
    url.path = std::string(input);  // opaque path, kept whole
  }
  return url;
}

}  // namespace lk
