// Text helpers on UTF-8 strings that several launcher modules share: trimming
// of Unicode white space and letter-case folding (ASCII only, or the full
// Unicode simple case mapping).
#pragma once

#include <string>
#include <string_view>

#include "text/ascii.h"
#include "text/utf8.h"

namespace lk::text {

// True for the characters of the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

// The text without Unicode white space at either end. Bytes that are not
// valid UTF-8 are never white space and stay.
std::string_view trim_unicode(std::string_view text);

// ASCII letters folded; every other byte unchanged (from ascii/ascii.h).
using lk::ascii_lower;
using lk::ascii_upper;

// Every character folded by the Unicode simple case mapping; invalid UTF-8
// bytes are kept as they are.
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);

// The strict check, and invalid UTF-8 byte sequences replaced by U+FFFD
// (from utf8/utf8.h, here too for the callers of these helpers).
using lk::is_valid_utf8;
using lk::to_valid_utf8;

}  // namespace lk::text
