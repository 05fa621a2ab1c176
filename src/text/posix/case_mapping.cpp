/*
 * Maps single characters through the character facet of a UTF-8 locale, looked up once and shared
 * by both directions, with a plain ASCII rule when no such locale exists.
 */
#include "text/case_mapping.h"

#include <locale>
#include <optional>
#include <stdexcept>

namespace lk::text {

namespace {

// The UTF-8 character type facet of the C library, when the system has one.
const std::ctype<wchar_t>* unicode_ctype() {
  // Static also because the returned facet belongs to this locale and must not outlive it.
  static const std::optional<std::locale> locale = []() -> std::optional<std::locale> {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      try {
        // The constructor throws for a name the system does not have, and the loop then tries the
        // next one.
        return std::locale(name);
      } catch (const std::runtime_error&) {
      }
    }
    return std::nullopt;
  }();
  return locale ? &std::use_facet<std::ctype<wchar_t>>(*locale) : nullptr;
}

}  // namespace

char32_t lower_case_of(char32_t c) {
  const std::ctype<wchar_t>* ctype = unicode_ctype();
  if (ctype == nullptr || c > 0x10FFFF) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  return static_cast<char32_t>(ctype->tolower(static_cast<wchar_t>(c)));
}

char32_t upper_case_of(char32_t c) {
  const std::ctype<wchar_t>* ctype = unicode_ctype();
  if (ctype == nullptr || c > 0x10FFFF) return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
  return static_cast<char32_t>(ctype->toupper(static_cast<wchar_t>(c)));
}

}  // namespace lk::text
