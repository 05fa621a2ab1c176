// The Unicode simple case mapping of one character, from the system's own
// tables (the C library's UTF-8 locale on Linux, the invariant locale on
// Windows). A character without a mapping, or any character where the
// system has no tables, maps to itself, ASCII letters excepted.
#pragma once

namespace lk::text {

char32_t lower_case_of(char32_t code_point);
char32_t upper_case_of(char32_t code_point);

}  // namespace lk::text
