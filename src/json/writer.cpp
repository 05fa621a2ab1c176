/*
 * Writes JSON text by appending to one string. Each value call first goes through before_value,
 * which adds the separator the place needs, or nothing right after a key; key goes to
 * before_member directly. Three members steer this: the number of open containers, whether the
 * innermost one is still empty, and whether a key waits for its value. The caller must pair every
 * begin with its end and give each key one value. Strings pass through append_quoted and finite
 * doubles through format_float.
 */
#include "json/writer.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "text/utf8.h"

namespace lk::json {

namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The escape of a byte below 0x20, the quotation mark and the backslash; 0 for
// a byte written as it is.
char short_escape(unsigned char byte) {
  switch (byte) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    default:
      return byte < 0x20 ? 'u' : '\0';
  }
}

void append_escape(std::string& out, unsigned char byte, char escape) {
  out.push_back('\\');
  out.push_back(escape);
  if (escape == 'u') {
    out.append("00");
    out.push_back(hex_digits[byte >> 4U]);
    out.push_back(hex_digits[byte & 0x0FU]);
  }
}

// Digits and exponent of the shortest round-trip form: value = 0.d1d2...dn * 10^point.
struct ShortestDigits {
  std::string digits;
  int point = 0;
};

// Without a precision, to_chars writes the fewest digits that read back to the same double. For
// 1234.5 the text is "1.2345e+03", so the digits are "12345" and the point is 3 + 1 = 4, meaning
// 0.12345 * 10^4. The magnitude must be finite and not negative, since the parsing expects neither
// a sign nor "inf".
ShortestDigits shortest_digits(double magnitude) {
  // The longest results take 23 characters, such as "1.7976931348623157e+308", so 32 are enough.
  std::array<char, 32> buffer{};
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific);
  assert(error == std::errc());
  std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e = text.find('e');
  ShortestDigits result;
  for (char c : text.substr(0, e)) {
    if (c != '.') result.digits.push_back(c);
  }
  // The exponent counts from behind the first digit and point from in front of it, hence the added
  // 1. atoi accepts the "+" and the leading zero that to_chars writes.
  result.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
  return result;
}

}  // namespace

std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  // signbit also sees the sign of -0.0, which a comparison with zero would miss.
  if (std::signbit(value)) out.push_back('-');
  if (value == 0.0) {
    out.append("0.0");
    return out;
  }
  const ShortestDigits shortest = shortest_digits(std::fabs(value));
  const std::string& digits = shortest.digits;
  const int length = static_cast<int>(digits.size());
  const int point = shortest.point;  // 10^(point-1) <= |value| < 10^point
  // No digit falls behind the decimal point: 1500.0 has the digits "15" and point 4, so two zeros
  // are added before ".0". 1e16 has point 17 and goes to the exponent form.
  if (length <= point && point <= 16) {
    out.append(digits);
    out.append(static_cast<std::size_t>(point - length), '0');
    out.append(".0");
  } else if (0 < point && point <= 16) {
    // The point falls inside the digits: 12.5 has "125" and point 2, which splits into "12" and
    // "5".
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  } else if (-5 < point && point <= 0) {
    // 0.001234 has the digits "1234" and point -2, so two zeros go in front of them. The lowest
    // point that gets here is -4, as for 1e-5.
    out.append("0.");
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(digits);
  } else {
    // 1.5e-7 has the digits "15" and point -6, and the exponent written is point - 1 = -7. A
    // single digit gets no decimal point, as in 1e16.
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.append(std::to_string(point - 1));
  }
  return out;
}

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t index = 0;
  // Start of the run not yet copied. Bytes that stay as they are only move index on; at an escape
  // or a replaced byte the run before it is copied, the substitute is written and a new run starts
  // behind that byte.
  std::size_t plain_start = 0;
  while (index < text.size()) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte < 0x80U) {
      const char escape = short_escape(byte);
      if (escape == '\0') {
        ++index;
        continue;
      }
      out.append(text.substr(plain_start, index - plain_start));
      append_escape(out, byte, escape);
      plain_start = ++index;
      continue;
    }
    // A length of 0 means that no valid sequence starts here. Only this one byte is then skipped,
    // so each byte refused this way gets its own U+FFFD.
    const std::size_t length = utf8_sequence_length(text, index);
    if (length != 0) {
      index += length;
      continue;
    }
    out.append(text.substr(plain_start, index - plain_start));
    out.append(replacement_character);
    plain_start = ++index;
  }
  out.append(text.substr(plain_start));
  out.push_back('"');
}

// The level sets only the indentation. No container counts as open yet, so the first value gets
// neither a comma nor a line break, even at a level above 0.
Writer::Writer(Layout layout, int indent_level) : m_layout(layout), m_level(indent_level) {}

void Writer::newline_and_indent() {
  m_out.push_back('\n');
  m_out.append(static_cast<std::size_t>(m_level) * 2, ' ');
}

void Writer::before_member() {
  if (!m_first_member) m_out.push_back(',');
  if (m_layout == Layout::pretty) newline_and_indent();
  m_first_member = false;
}

void Writer::before_value() {
  if (m_after_key) {
    // The key has already written the comma, the line break and the colon, so its value follows
    // directly.
    m_after_key = false;
    return;
  }
  if (m_open_containers > 0) before_member();
}

void Writer::null() {
  before_value();
  m_out.append("null");
}

void Writer::boolean(bool value) {
  before_value();
  m_out.append(value ? "true" : "false");
}

void Writer::integer(std::uint64_t value) {
  before_value();
  m_out.append(std::to_string(value));
}

void Writer::integer(std::int64_t value) {
  before_value();
  m_out.append(std::to_string(value));
}

void Writer::floating(double value) {
  before_value();
  // JSON has no notation for not-a-number or the infinities.
  m_out.append(std::isfinite(value) ? format_float(value) : "null");
}

void Writer::string(std::string_view text) {
  before_value();
  append_quoted(m_out, text);
}

void Writer::raw_value(std::string_view json_text) {
  before_value();
  m_out.append(json_text);
}

void Writer::open(char bracket) {
  // The separator belongs to the enclosing container, so it must be written before m_first_member
  // is set for the new one.
  before_value();
  m_out.push_back(bracket);
  ++m_open_containers;
  ++m_level;
  m_first_member = true;
}

void Writer::close(char bracket) {
  --m_open_containers;
  --m_level;
  // The level was lowered first, so the closing bracket lines up with the line that opened the
  // container. An empty container gets no line break and stays "{}" or "[]".
  if (m_layout == Layout::pretty && !m_first_member) newline_and_indent();
  m_out.push_back(bracket);
  // The flag is not kept per container: the enclosing one now has at least this member, so false
  // is right for it whatever it was before.
  m_first_member = false;
}

void Writer::begin_object() {
  open('{');
}

void Writer::key(std::string_view name) {
  assert(!m_after_key && "two keys without a value between them");
  before_member();
  append_quoted(m_out, name);
  m_out.append(m_layout == Layout::pretty ? ": " : ":");
  m_after_key = true;
}

void Writer::end_object() {
  close('}');
}

void Writer::begin_array() {
  open('[');
}

void Writer::end_array() {
  close(']');
}

void Writer::value(const Value& value) {
  // Recurses once per nesting level. Numbers are written by the alternative they are stored in, so
  // an integer 5 gives 5 and a double 5.0 gives 5.0.
  if (const std::string* text = value.as_string()) {
    string(*text);
  } else if (const Value::Array* elements = value.as_array()) {
    begin_array();
    for (const Value& element : *elements)
      this->value(element);
    end_array();
  } else if (const Value::Object* members = value.as_object()) {
    begin_object();
    for (const auto& [name, member] : *members) {
      key(name);
      this->value(member);
    }
    end_object();
  } else if (const std::optional<Number> number = value.as_number()) {
    if (number->kind == Number::Kind::unsigned_integer) {
      integer(number->unsigned_value);
    } else if (number->kind == Number::Kind::negative_integer) {
      integer(number->negative_value);
    } else {
      floating(number->floating_value);
    }
  } else if (const std::optional<bool> flag = value.as_bool()) {
    boolean(*flag);
  } else {
    null();
  }
}

std::string to_json(const Value& value) {
  Writer out;
  out.value(value);
  return out.take();
}

std::string to_json_pretty(const Value& value) {
  Writer out(Layout::pretty);
  out.value(value);
  return out.take();
}

}  // namespace lk::json
