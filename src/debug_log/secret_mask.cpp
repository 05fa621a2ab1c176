// Masking of secrets in debug-log messages. Callers are expected never to pass
// a secret; this is the last line of defence for the ones that slip through.
#include <array>
#include <string>
#include <string_view>

#include "debug_log/debug_log.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kLinkMask = "<sign-in link>";

bool is_key_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_secret_key(std::string_view key) {
  const std::string folded = text::ascii_lower(key);
  if (folded == "code") return true;
  for (std::string_view word : {"password", "passwd", "token", "secret", "ticket"}) {
    if (folded.find(word) != std::string::npos) return true;
  }
  return false;
}

bool is_link_start(std::string_view rest) {
  for (std::string_view scheme : {"lklauncher:", "lklauncher-review:", "lklauncher-dev:"}) {
    if (text::ascii_lower(rest.substr(0, scheme.size())) == scheme) return true;
  }
  return false;
}

bool ends_value(char c) {
  return c == ',' || c == ' ' || c == '&' || c == ';' || c == '\n' || c == '\r' || c == '\t';
}

// The key that ends just before `end` in `out` (a run of key characters,
// optionally inside double quotes).
std::string_view key_before(std::string_view out, std::size_t end) {
  if (end > 0 && out[end - 1] == '"') --end;
  std::size_t begin = end;
  while (begin > 0 && is_key_character(out[begin - 1]))
    --begin;
  return out.substr(begin, end - begin);
}

// The index after the quoted JSON string that opens at `index`.
std::size_t skip_json_string(std::string_view message, std::size_t index) {
  ++index;
  while (index < message.size() && message[index] != '"')
    index += message[index] == '\\' ? std::size_t{2} : std::size_t{1};
  return index < message.size() ? index + 1 : message.size();
}

}  // namespace

std::string mask_secrets(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  std::size_t index = 0;
  while (index < message.size()) {
    const std::string_view rest = message.substr(index);
    const bool at_word_start = index == 0 || !is_key_character(message[index - 1]);
    if (at_word_start && is_link_start(rest)) {
      out += kLinkMask;
      while (index < message.size() && message[index] != ' ' && message[index] != '\n' &&
             message[index] != '"')
        ++index;
      continue;
    }
    const char c = message[index];
    if ((c == '=' || c == ':') && is_secret_key(key_before(out, out.size()))) {
      out.push_back(c);
      ++index;
      while (index < message.size() && message[index] == ' ')
        out.push_back(message[index++]);
      if (index < message.size() && message[index] == '"') {
        index = skip_json_string(message, index);
        out += '"';
        out += kMask;
        out += '"';
      } else if (index < message.size() && !ends_value(message[index])) {
        while (index < message.size() && !ends_value(message[index]) && message[index] != '}')
          ++index;
        out += kMask;
      }
      continue;
    }
    out.push_back(c);
    ++index;
  }
  return out;
}

}  // namespace lk
