/*
 * Turns address text into a Url and back into encoded pieces, working on strings alone and sharing
 * no state. Parsing runs from the outside in: the scheme is cut off first, then the authority is
 * split into userinfo, host and port, and what remains is divided into path, query and fragment.
 * The parts of a Url stay percent-encoded as they were written. Decoding and encoding are separate
 * steps, and the form variants differ from the path variants in how they treat a space and '~'.
 */
#include "net/url.h"

#include <algorithm>
#include <array>

#include "text/ascii.h"

namespace lk::net {
namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_unreserved(char c) {
  return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool is_form_safe(char c) {
  return is_alpha(c) || is_digit(c) || c == '*' || c == '-' || c == '.' || c == '_';
}

void append_percent_encoded(std::string& out, char c) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  // Plain char may be signed, so a byte such as 0xC3 must become unsigned before the shift, or it
  // would index outside the table. 0xC3 gives "%C3".
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[byte >> 4U];
  out += kHex[byte & 0x0FU];
}

// Decodes %XX and, for form text, '+' as a space.
std::string decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus_is_space) {
      out += ' ';
      continue;
    }
    // Both digits must lie inside the text. In "%4" or "%zz" the '%' is copied as it stands and
    // the loop goes on with the next character, while "%4a" yields the byte 0x4A and skips its two
    // digits.
    if (c == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>((high << 4) | low);
        i += 2;
        continue;
      }
    }
    out += c;
  }
  return out;
}

bool has_forbidden_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Bytes from 0x80 up are accepted. Without the cast they could be negative and would count as
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

Result<std::optional<std::uint16_t>> parse_port(std::string_view text) {
  if (text.empty()) return std::optional<std::uint16_t>();
  if (text.size() > 5 || !std::all_of(text.begin(), text.end(), is_digit)) {
    return Error("invalid URL: bad port");
  }
  // At most five digits reach this loop, so the sum is at most 99999 and cannot overflow; 65536 to
  // 99999 are refused below.
  unsigned value = 0;
  for (char c : text)
    value = value * 10 + static_cast<unsigned>(c - '0');
  if (value > 65535) return Error("invalid URL: bad port");
  return std::optional<std::uint16_t>(static_cast<std::uint16_t>(value));
}

// Splits "[userinfo@]host[:port]" into the URL's fields.
Result<void> parse_authority(std::string_view authority, Url& url) {
  // The last '@' ends the userinfo, so "a@b@host" gives userinfo "a@b" and host "host".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    url.userinfo = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
  std::string_view port_text;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return Error("invalid URL: unclosed IPv6 address");
    url.host = ascii_lower(authority.substr(1, close - 1));
    const auto rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return Error("invalid URL: bad port");
    if (!rest.empty()) port_text = rest.substr(1);
  } else {
    // The first colon ends the host. An IPv6 address without brackets therefore leaves more colons
    // in the port text, which parse_port refuses. "host:" has an empty port text and counts as
    // having no port.
    const auto colon = authority.find(':');
    url.host = ascii_lower(authority.substr(0, colon));
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
  }
  auto port = parse_port(port_text);
  if (!port) return port.error();
  url.port = *port;
  return ok();
}

}  // namespace

Result<Url> parse_url(std::string_view text) {
  if (has_forbidden_character(text)) return Error("invalid URL: white space or control character");
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0])) {
    return Error("invalid URL: missing scheme");
  }
  const auto scheme = text.substr(0, colon);
  const bool scheme_ok = std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
  });
  if (!scheme_ok) return Error("invalid URL: missing scheme");
  auto rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return Error("invalid URL: missing authority");
  rest.remove_prefix(2);

  Url url;
  url.scheme = ascii_lower(scheme);
  const auto authority_end = rest.find_first_of("/?#");
  auto parsed = parse_authority(rest.substr(0, authority_end), url);
  if (!parsed) return parsed.error();
  // With no delimiter after the authority nothing is left to split, and substr would throw on
  // npos.
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  // The fragment must come off before the query, because it may hold a '?' itself: "/a#b?c" has
  // the fragment "b?c" and no query.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  url.path = std::string(rest);
  return url;
}

bool is_absolute_http_url(std::string_view text) {
  const auto url = parse_url(text);
  return url && (url->scheme == "http" || url->scheme == "https") && !url->host.empty();
}

std::vector<FormPair> decode_form(std::string_view text) {
  std::vector<FormPair> pairs;
  while (!text.empty()) {
    const auto amp = text.find('&');
    const auto piece = text.substr(0, amp);
    // Adding 1 to npos wraps to 0, so without this test the last piece would be read again for
    // ever.
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (piece.empty()) continue;
    // The first '=' splits the pair, so "a=b=c" is the name "a" with the value "b=c".
    const auto equals = piece.find('=');
    const auto name = piece.substr(0, equals);
    const auto value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    pairs.emplace_back(decode(name, true), decode(value, true));
  }
  return pairs;
}

std::string encode_form(const std::vector<FormPair>& pairs) {
  const auto encode_component = [](std::string& out, std::string_view component) {
    for (char c : component) {
      if (c == ' ') {
        out += '+';
      } else if (is_form_safe(c)) {
        out += c;
      } else {
        append_percent_encoded(out, c);
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Each pair writes at least its '=', so a non-empty output proves that a pair came before,
    // even one with an empty name.
    if (!out.empty()) out += '&';
    encode_component(out, name);
    out += '=';
    encode_component(out, value);
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  return decode(text, false);
}

std::string encode_path_segment(std::string_view segment) {
  std::string out;
  out.reserve(segment.size());
  for (char c : segment) {
    if (is_unreserved(c)) {
      out += c;
    } else {
      append_percent_encoded(out, c);
    }
  }
  return out;
}

std::string join_url(std::string_view base, std::initializer_list<std::string_view> segments) {
  if (base.ends_with('/')) base.remove_suffix(1);
  std::string out(base);
  for (const auto segment : segments) {
    out += '/';
    out += encode_path_segment(segment);
  }
  return out;
}

}  // namespace lk::net
