// Strict UTF-8, checked, decoded and encoded in one place for every module
// that takes text from outside (JSON, file and entry names, environment
// variables, stored secrets).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lk {

// True when `text` is well-formed UTF-8: no overlong forms, no surrogate code
// points, nothing above U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view text);

// Length of the well-formed UTF-8 sequence that starts at `text[index]`, or 0
// when the bytes there do not form one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t index);

// The bytes with every byte that starts no well-formed sequence replaced by
// U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of `code_point` (at most U+10FFFF, not a surrogate).
void append_utf8(std::string& out, char32_t code_point);

// Decodes the sequence of `length` bytes at `text[index]` that
// utf8_sequence_length accepted.
char32_t decode_utf8(std::string_view text, std::size_t index, std::size_t length);

}  // namespace lk
