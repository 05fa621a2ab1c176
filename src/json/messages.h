// The texts of JSON reading errors, shared by the text reader and the readers
// of already parsed values. None of them carries a position; the text reader
// adds " at line L column C" where it raises them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "json/number.h"
#include "json/value.h"

namespace lk::json {

// How a met value is named in an invalid-type or invalid-value error:
// null, boolean `true`, integer `5`, floating point `1.0`, string "a\"b",
// sequence, map.
std::string describe_number(const Number& number);
std::string describe_string(std::string_view text);  // string "..." with debug escapes
std::string describe_value(const Value& value);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `x`, expected `a` or `b`" (one of `a`, `b`, `c` for more).
std::string unknown_variant(std::string_view text, std::span<const std::string_view> members);

// The syntax errors of a text, without their position.
namespace syntax {
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_unicode_code_point = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view key_must_be_a_string = "key must be a string";
inline constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view unexpected_end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view recursion_limit_exceeded = "recursion limit exceeded";
}  // namespace syntax

}  // namespace lk::json
