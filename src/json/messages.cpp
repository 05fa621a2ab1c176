#include "json/messages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "json/writer.h"
#include "text/utf8.h"

namespace lk::json {

namespace {

// Both ends belong to the range, so a single character is written with first equal to last.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Characters that a debug-printed text shows as \u{...} rather than as
// themselves: controls, format characters, separators other than the blank,
// private-use characters, non-characters and the common combining marks.
constexpr std::array<CodePointRange, 36> escaped_ranges = {{
    {0x0000, 0x001F},   {0x007F, 0x00A0},     {0x00AD, 0x00AD},   {0x0300, 0x036F},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},     {0x070F, 0x070F},   {0x1680, 0x1680},   {0x180E, 0x180E},
    {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},     {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},
    {0x2066, 0x206F},   {0x20D0, 0x20FF},     {0x3000, 0x3000},   {0xD800, 0xF8FF},   {0xFDD0, 0xFDEF},
    {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},     {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},
    {0x1FFFE, 0x1FFFF}, {0x2FFFE, 0x2FFFF},   {0x3FFFE, 0x3FFFF}, {0xE0000, 0xE0FFF}, {0xEFFFE, 0xEFFFF},
    {0xF0000, 0xFFFFF}, {0x100000, 0x10FFFF}, {0x4FFFE, 0x4FFFF}, {0x5FFFE, 0x5FFFF}, {0x6FFFE, 0x6FFFF},
    {0x7FFFE, 0x7FFFF},
}};

// A linear scan, so the table need not be sorted. It is not: 0x100000 stands before 0x4FFFE, and a
// binary search would need it reordered first.
bool is_shown_escaped(char32_t code_point) {
  return std::any_of(escaped_ranges.begin(), escaped_ranges.end(), [code_point](const CodePointRange& range) {
    return range.first <= code_point && code_point <= range.last;
  });
}

void append_hex_escape(std::string& out, char32_t code_point) {
  constexpr std::string_view hex_digits = "0123456789abcdef";
  std::string digits;
  auto rest = static_cast<std::uint32_t>(code_point);
  // The lowest four bits come out first, so each digit goes in at the front: 0x200B gives b, 0b,
  // 00b, 200b. The test sits at the end so that zero still yields one digit.
  do {
    digits.insert(digits.begin(), hex_digits[rest & 0xFU]);
    rest >>= 4U;
  } while (rest != 0);
  out.append("\\u{");
  out.append(digits);
  out.push_back('}');
}

void append_debug_character(std::string& out, char32_t code_point) {
  switch (code_point) {
    case U'\0':
      out.append("\\0");
      return;
    case U'\t':
      out.append("\\t");
      return;
    case U'\n':
      out.append("\\n");
      return;
    case U'\r':
      out.append("\\r");
      return;
    case U'"':
      out.append("\\\"");
      return;
    case U'\\':
      out.append("\\\\");
      return;
    default:
      break;
  }
  if (is_shown_escaped(code_point)) {
    append_hex_escape(out, code_point);
  } else {
    append_utf8(out, code_point);
  }
}

// One member gives `a`, two give `a` or `b`, and three give one of `a`, `b`, `c`. An empty span
// gives an empty text.
std::string one_of(std::span<const std::string_view> members) {
  std::string text;
  if (members.size() > 2) text = "one of ";
  std::size_t index = 0;
  for (std::string_view member : members) {
    if (index > 0) text += members.size() == 2 ? " or " : ", ";
    text += '`';
    text += member;
    text += '`';
    ++index;
  }
  return text;
}

}  // namespace

std::string describe_number(const Number& number) {
  switch (number.kind) {
    case Number::Kind::unsigned_integer:
      return "integer `" + std::to_string(number.unsigned_value) + "`";
    case Number::Kind::negative_integer:
      return "integer `" + std::to_string(number.negative_value) + "`";
    // Floating values leave the switch, so the function ends in a return whatever the kind holds.
    case Number::Kind::floating:
      break;
  }
  return "floating point `" + format_float(number.floating_value) + "`";
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  std::size_t index = 0;
  while (index < text.size()) {
    const std::size_t length = utf8_sequence_length(text, index);
    // A length of zero marks a byte that starts no valid sequence. It is shown as U+FFFD, and the
    // index moves on by one byte, without which the loop would never end.
    if (length == 0) {
      append_debug_character(out, U'\uFFFD');
      ++index;
      continue;
    }
    append_debug_character(out, decode_utf8(text, index, length));
    index += length;
  }
  out.push_back('"');
  return out;
}

std::string describe_value(const Value& value) {
  if (const std::string* text = value.as_string()) return describe_string(*text);
  if (value.is_array()) return "sequence";
  if (value.is_object()) return "map";
  if (const std::optional<Number> number = value.as_number()) return describe_number(*number);
  if (const std::optional<bool> flag = value.as_bool()) return *flag ? "boolean `true`" : "boolean `false`";
  // Null is what remains once the other kinds have been ruled out.
  return "null";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t count, std::string_view expected) {
  return "invalid length " + std::to_string(count) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string unknown_variant(std::string_view text, std::span<const std::string_view> members) {
  return "unknown variant `" + std::string(text) + "`, expected " + one_of(members);
}

}  // namespace lk::json
