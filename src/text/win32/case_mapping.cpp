#include "text/case_mapping.h"

#include <windows.h>

namespace lk::text {

namespace {

// The character as one or two UTF-16 units, mapped by LCMapStringEx in the
// invariant locale; a mapping that changes the length is not a simple one
// and leaves the character as it is.
char32_t map_case(char32_t c, DWORD flags) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
  wchar_t units[2];
  int count = 1;
  if (c >= 0x10000) {
    const char32_t offset = c - 0x10000;
    units[0] = static_cast<wchar_t>(0xD800 + (offset >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(c);
  }
  wchar_t mapped[2];
  const int length =
      ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, units, count, mapped, 2, nullptr, nullptr, 0);
  if (length != count) return c;
  if (count == 1) return mapped[0];
  return 0x10000 + ((static_cast<char32_t>(mapped[0]) - 0xD800) << 10) +
         (static_cast<char32_t>(mapped[1]) - 0xDC00);
}

}  // namespace

char32_t lower_case_of(char32_t c) {
  return map_case(c, LCMAP_LOWERCASE);
}

char32_t upper_case_of(char32_t c) {
  return map_case(c, LCMAP_UPPERCASE);
}

}  // namespace lk::text
