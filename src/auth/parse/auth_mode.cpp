/*
 * Both parsers fold the text first and then compare it with fixed lower-case names, so " Web-SSO "
 * becomes "web-sso" and is recognised. The match covers the whole text: "web sso" gives none.
 */
#include "auth/parse/auth_mode.h"

#include <string>

#include "text/unicode_text.h"

namespace lk {
namespace {

std::string fold(std::string_view text) {
  return text::ascii_lower(text::trim_unicode(text));
}

}  // namespace

std::optional<records::AuthMode> parse_auth_mode(std::string_view text) {
  const std::string folded = fold(text);
  if (folded == "native") return records::AuthMode::native;
  if (folded == "web" || folded == "web-sso") return records::AuthMode::web_sso;
  return std::nullopt;
}

std::optional<records::AuthProvider> parse_auth_provider(std::string_view text) {
  const std::string folded = fold(text);
  if (folded == "quenby") return records::AuthProvider::quenby;
  if (folded == "larkmoor") return records::AuthProvider::larkmoor;
  return std::nullopt;
}

}  // namespace lk
