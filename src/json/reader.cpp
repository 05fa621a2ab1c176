/*
 * Reads a JSON text in one forward pass, with m_index as the cursor that the methods share. Typed
 * calls such as read_string or next_element let a caller pull out what it expects, read_value
 * builds a whole Value, and skip_value checks a value's syntax without building it. Containers are
 * walked by a begin call, then next_element or next_key until it reports the end, then the
 * matching end call. m_remaining_depth bounds the nesting, m_first_in_container decides whether a
 * comma is due, and m_scratch holds the decoded text of strings with escapes. Failures come back
 * as an Error whose message ends in a line and column.
 */
#include "json/reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "json/messages.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace lk::json {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The character that a one-letter escape such as \n stands for, or '\0'
// when the letter starts no such escape (\u is handled apart).
char decoded_escape(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return '\0';
  }
}

bool is_white_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Index of the first quotation mark, backslash or control character at or
// after `index`, or the text's size. Eight bytes at a time while none is near.
std::size_t find_string_special(std::string_view text, std::size_t index) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  // The result is nonzero when some byte of the word is zero. XOR with a repeated character turns
  // a matching byte into zero, so the same test finds quotation marks and backslashes.
  const auto has_zero_byte = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
  while (index + 8 <= text.size()) {
    std::uint64_t word = 0;
    // Copying the bytes avoids any alignment demand on the text. Byte order does not matter, since
    // the word is only asked whether it holds a special byte, not where.
    std::memcpy(&word, text.data() + index, sizeof word);
    // Flags a byte below 0x20: a newline, 0x0A, minus 0x20 wraps to 0xEA and sets the high bit.
    // The ~word term drops bytes of 0x80 and above, so UTF-8 sequences do not stop the scan.
    const std::uint64_t below_space = (word - ones * 0x20U) & ~word & highs;
    if ((has_zero_byte(word ^ (ones * '"')) | has_zero_byte(word ^ (ones * '\\')) | below_space) != 0) break;
    index += 8;
  }
  // Finds the exact place within the word that stopped the fast loop, and also covers a tail of
  // fewer than eight bytes.
  while (index < text.size()) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte == '"' || byte == '\\' || byte < 0x20U) return index;
    ++index;
  }
  return text.size();
}

// Order of magnitude (the exponent of the leading digit) of a number text that
// std::from_chars found out of range, to tell overflow from underflow.
long magnitude_of(std::string_view text) {
  // Reads the first character unchecked, so the text must not be empty. The caller passes a number
  // with at least one digit.
  std::size_t index = text[0] == '-' ? 1 : 0;
  long integer_digits = 0;
  long leading_fraction_zeros = 0;
  bool seen_nonzero = false;
  for (; index < text.size() && is_digit(text[index]); ++index) {
    if (text[index] != '0') seen_nonzero = true;
    if (seen_nonzero) ++integer_digits;
  }
  if (index < text.size() && text[index] == '.') {
    for (++index; index < text.size() && is_digit(text[index]); ++index) {
      if (seen_nonzero) continue;
      if (text[index] != '0') {
        seen_nonzero = true;
      } else {
        ++leading_fraction_zeros;
      }
    }
  }
  // For 12.5 there are two integer digits, giving 1. For 0.05 there is one leading zero in the
  // fraction, giving -2. A written exponent is then added, so 12.5e300 gives 301.
  long magnitude = integer_digits > 0 ? integer_digits - 1 : -(leading_fraction_zeros + 1);
  if (index < text.size() && (text[index] == 'e' || text[index] == 'E')) {
    // strtol needs a terminated string, which a view into the middle of the text does not provide,
    // hence the copy. It accepts the optional sign itself.
    magnitude += std::strtol(std::string(text.substr(index + 1)).c_str(), nullptr, 10);
  }
  return magnitude;
}

}  // namespace

// Evaluates the expression once and returns its error from the enclosing function. A successful
// result is dropped, so this suits calls whose value is not needed. The do-while makes it a single
// statement, and the name is undefined again at the end of the file.
#define LK_JSON_TRY(expression)                           \
  do {                                                    \
    auto lk_json_result_ = (expression);                  \
    if (!lk_json_result_) return lk_json_result_.error(); \
  } while (false)

// Strings without escapes are handed out as views into this text, so it must outlive the reader's
// use and those views.
Reader::Reader(std::string_view text) : m_text(text) {}

// ---- positions and errors ----

Position Reader::position_of(std::size_t index) const {
  // Lines are counted from the start of the text only when an error is built, which spares the
  // reading path any bookkeeping. The column counts bytes since the last newline: in "a\nbc",
  // index 3 has line_start 2 and so column 1.
  Position position;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (m_text[i] == '\n') {
      ++position.line;
      line_start = i + 1;
    }
  }
  position.column = index - line_start;
  return position;
}

Error Reader::error_at(std::string_view message, std::size_t index) const {
  const Position position = position_of(index);
  std::string text(message);
  text += " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
  return Error(std::move(text));
}

Error Reader::peek_error(std::string_view message) const {
  // The offending byte has been looked at but not consumed, so the position is taken one past it,
  // as if it had been. At the end of the text the size is the cap.
  return error_at(message, std::min(m_text.size(), m_index + 1));
}

Error Reader::error_here(std::string_view message) const {
  return error(message);
}

Error Reader::error_before_close(std::string_view message, char closing) {
  skip_white_space();
  // At the end of the text peek_byte is empty and compares unequal to any character, so no
  // separate end check is needed. Stepping over the closing byte moves the cursor past the
  // container before the error is raised.
  if (peek_byte() == closing) ++m_index;
  return error(message);
}

// ---- bytes ----

void Reader::skip_white_space() {
  while (m_index < m_text.size() && is_white_space(m_text[m_index]))
    ++m_index;
}

std::optional<char> Reader::peek_byte() const {
  if (at_end()) return std::nullopt;
  return m_text[m_index];
}

TokenKind Reader::peek() {
  // Leaves the cursor on the first byte of the value, which begin_array and begin_object rely on
  // when they go on to open_container or invalid_type. The kind is judged from that byte alone, so
  // a malformed word starting with n still reports null here.
  skip_white_space();
  if (at_end()) return TokenKind::end;
  switch (m_text[m_index]) {
    case 'n':
      return TokenKind::null;
    case 't':
    case 'f':
      return TokenKind::boolean;
    case '"':
      return TokenKind::string;
    case '[':
      return TokenKind::array;
    case '{':
      return TokenKind::object;
    default:
      return m_text[m_index] == '-' || is_digit(m_text[m_index]) ? TokenKind::number : TokenKind::invalid;
  }
}

// The caller has already consumed the first letter and passes the rest, such as "ull". A wrong
// byte is consumed before the error is raised. What follows the word is not checked here: the x in
// "nullx" is left to the next step, such as finish.
Result<void> Reader::read_ident(std::string_view rest) {
  for (char expected : rest) {
    if (at_end()) return error(syntax::eof_value);
    if (m_text[m_index++] != expected) return error(syntax::expected_ident);
  }
  return ok();
}

Result<void> Reader::finish() {
  skip_white_space();
  if (!at_end()) return peek_error(syntax::trailing_characters);
  return ok();
}

// Expects white space to be skipped already. A scalar is read in full so that the message can
// quote it, and if it is malformed its own syntax error is returned instead. Containers are named
// from their opening byte and not consumed.
Error Reader::invalid_type(std::string_view expected) {
  if (at_end()) return peek_error(syntax::eof_value);
  std::string found;
  const char next = m_text[m_index];
  if (next == 'n' || next == 't' || next == 'f') {
    ++m_index;
    std::string_view rest = next == 'n' ? "ull" : next == 't' ? "rue" : "alse";
    if (auto ident = read_ident(rest); !ident) return ident.error();
    found = next == 'n' ? "null" : next == 't' ? "boolean `true`" : "boolean `false`";
  } else if (next == '-' || is_digit(next)) {
    if (next == '-') ++m_index;
    auto number = read_number_after_sign(next != '-');
    if (!number) return number.error();
    found = describe_number(*number);
  } else if (next == '"') {
    ++m_index;
    auto text = read_string_body();
    if (!text) return text.error();
    found = describe_string(*text);
  } else if (next == '[') {
    found = "sequence";
  } else if (next == '{') {
    found = "map";
  } else {
    return peek_error(syntax::expected_value);
  }
  // The qualification is needed because this member function hides the free function of the same
  // name that builds the text.
  return error(json::invalid_type(found, expected));
}

// ---- containers ----

Result<void> Reader::open_container() {
  // With n levels remaining, n - 1 nested containers can be open at once, since the decrement that
  // reaches zero fails. The check comes before the bracket is consumed, so the error points at it.
  if (--m_remaining_depth == 0) return peek_error(syntax::recursion_limit_exceeded);
  ++m_index;
  m_first_in_container = true;
  return ok();
}

// Consumes the comma between two members or elements; the text must go on,
// and not with `closing` (a trailing comma).
Result<void> Reader::skip_comma_before(char closing) {
  ++m_index;
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_value);
  if (m_text[m_index] == closing) return peek_error(syntax::trailing_comma);
  return ok();
}

// Consumes the closing bracket or brace at the position.
void Reader::close_container() {
  ++m_index;
  ++m_remaining_depth;
  // A closed container counts as an element of its parent, so the parent now needs a comma. This
  // is why one flag is enough for all levels: in [[],1] the inner opening sets it, and the inner
  // closing leaves it false for the outer list.
  m_first_in_container = false;
}

Result<void> Reader::begin_array() {
  if (peek() != TokenKind::array) return invalid_type("a sequence");
  return open_container();
}

// True leaves the cursor ready for the element, which the caller must read or skip before calling
// again. False leaves the closing bracket in place for end_array to consume.
Result<bool> Reader::next_element() {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_list);
  const char next = m_text[m_index];
  if (next == ']') return false;
  // A comma counts as a separator only after an element. In "[,1]" the flag is still set, so the
  // call returns true and reading the element then fails on the comma.
  if (next == ',' && !m_first_in_container) {
    if (auto skipped = skip_comma_before(']'); !skipped) return skipped.error();
    return true;
  }
  if (!m_first_in_container) return peek_error(syntax::expected_list_comma_or_end);
  m_first_in_container = false;
  return true;
}

Result<void> Reader::end_array() {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_list);
  // Reached when a caller closes the list without asking for further elements. Closing "[1,2]"
  // after one element reports trailing characters, while "[1,]" reports a trailing comma.
  if (m_text[m_index] == ',') {
    ++m_index;
    skip_white_space();
    return peek_error(peek_byte() == ']' ? syntax::trailing_comma : syntax::trailing_characters);
  }
  if (m_text[m_index] != ']') return peek_error(syntax::trailing_characters);
  close_container();
  return ok();
}

Result<void> Reader::begin_object() {
  if (peek() != TokenKind::object) return invalid_type("a map");
  return open_container();
}

// An empty optional means the closing brace was met, and it stays for end_object. Otherwise the
// key is returned with the cursor after its closing quotation mark, and read_colon must come next.
// The view may point into m_scratch, so copy it before reading another string.
Result<std::optional<std::string_view>> Reader::next_key() {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_object);
  char next = m_text[m_index];
  if (next == '}') return std::optional<std::string_view>();
  if (next == ',' && !m_first_in_container) {
    if (auto skipped = skip_comma_before('}'); !skipped) return skipped.error();
    // skip_comma_before moved the cursor, so the byte to test as the start of a key has to be
    // fetched again.
    next = m_text[m_index];
  } else if (m_first_in_container) {
    m_first_in_container = false;
  } else {
    return peek_error(syntax::expected_object_comma_or_end);
  }
  if (next != '"') return peek_error(syntax::key_must_be_a_string);
  ++m_index;
  auto key = read_string_body();
  if (!key) return key.error();
  return std::optional<std::string_view>(*key);
}

Result<void> Reader::read_colon() {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_object);
  if (m_text[m_index] != ':') return peek_error(syntax::expected_colon);
  ++m_index;
  return ok();
}

Result<void> Reader::end_object() {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_object);
  if (m_text[m_index] == ',') return peek_error(syntax::trailing_comma);
  if (m_text[m_index] != '}') return peek_error(syntax::trailing_characters);
  close_container();
  return ok();
}

// ---- scalars ----

Result<std::string_view> Reader::read_string(std::string_view expected) {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_value);
  // The expected text is used only for the message when the value is of another type. On success
  // the returned view holds until the next string is read, because that read may reuse m_scratch.
  if (m_text[m_index] != '"') return invalid_type(expected);
  ++m_index;
  return read_string_body();
}

Result<bool> Reader::read_bool(std::string_view expected) {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_value);
  const char next = m_text[m_index];
  if (next != 't' && next != 'f') return invalid_type(expected);
  ++m_index;
  LK_JSON_TRY(read_ident(next == 't' ? "rue" : "alse"));
  return next == 't';
}

Result<Number> Reader::read_number(std::string_view expected) {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_value);
  const char next = m_text[m_index];
  if (next == '-') {
    ++m_index;
    return read_number_after_sign(false);
  }
  if (!is_digit(next)) return invalid_type(expected);
  return read_number_after_sign(true);
}

// False consumes nothing but white space, so the caller can go on to read the actual value. Once
// an n is seen the word must be null, and anything else is an error.
Result<bool> Reader::read_null_if_present() {
  skip_white_space();
  if (peek_byte() != 'n') return false;
  ++m_index;
  LK_JSON_TRY(read_ident("ull"));
  return true;
}

// ---- numbers ----

Result<Number> Reader::read_number_after_sign(bool positive) {
  // The start includes the minus sign, because float_of_text later converts the number from its
  // original characters rather than from the significand.
  const std::size_t start = positive ? m_index : m_index - 1;
  if (at_end()) return error(syntax::eof_value);
  const char first = m_text[m_index++];
  std::uint64_t significand = 0;
  if (first == '0') {
    // A leading zero must stand alone, so "01" is rejected here while "0", "0.5" and "0e1" go on.
    if (auto next = peek_byte(); next && is_digit(*next)) return peek_error(syntax::invalid_number);
  } else if (first >= '1' && first <= '9') {
    constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    significand = static_cast<std::uint64_t>(first - '0');
    for (auto next = peek_byte(); next && is_digit(*next); next = peek_byte()) {
      const auto digit = static_cast<std::uint64_t>(*next - '0');
      // Tests for overflow before multiplying. The limit is 18446744073709551615, so a significand
      // of 1844674407370955161 may still take the digit 5, but a 6 sends the number to
      // read_float_tail with that digit not yet consumed.
      if (significand >= limit / 10 && (significand > limit / 10 || digit > limit % 10)) {
        // Too long for 64 bits: the number becomes a floating one.
        auto value = read_float_tail(positive, start, significand);
        if (!value) return value.error();
        return Number::of_floating(*value);
      }
      ++m_index;
      significand = significand * 10 + digit;
    }
  } else {
    return error(syntax::invalid_number);
  }
  const auto next = peek_byte();
  if (next == '.' || next == 'e' || next == 'E') {
    auto value = read_float_tail(positive, start, significand);
    if (!value) return value.error();
    return Number::of_floating(*value);
  }
  if (positive) return Number::of_unsigned(significand);
  constexpr auto most_negative_magnitude = static_cast<std::uint64_t>(1) << 63U;
  if (significand == 0 || significand > most_negative_magnitude) {
    // "-0" and integers below the i64 range have no integer form.
    return Number::of_floating(-static_cast<double>(significand));
  }
  // The magnitude 2^63 does not fit in an int64, so the cast and negation below cannot produce
  // this value and it is returned directly.
  if (significand == most_negative_magnitude)
    return Number::of_negative(std::numeric_limits<std::int64_t>::min());
  return Number::of_negative(-static_cast<std::int64_t>(significand));
}

Result<double> Reader::read_float_tail(bool positive, std::size_t start, std::uint64_t significand) {
  // The significand matters only for this flag, which later decides whether a huge exponent
  // overflows or leaves zero.
  bool nonzero = significand != 0;
  // Consumes the integer digits left when the significand outgrew 64 bits. For shorter numbers the
  // cursor is already at the point or exponent, and the loop does nothing.
  while (auto next = peek_byte()) {
    if (!is_digit(*next)) break;
    ++m_index;
  }
  if (peek_byte() == '.') {
    ++m_index;
    bool any_digit = false;
    for (auto next = peek_byte(); next && is_digit(*next); next = peek_byte()) {
      nonzero = nonzero || *next != '0';
      any_digit = true;
      ++m_index;
    }
    if (!any_digit) return peek_error(at_end() ? syntax::eof_value : syntax::invalid_number);
  }
  const auto marker = peek_byte();
  if (marker == 'e' || marker == 'E') {
    ++m_index;
    bool positive_exponent = true;
    if (peek_byte() == '+') {
      ++m_index;
    } else if (peek_byte() == '-') {
      ++m_index;
      positive_exponent = false;
    }
    if (at_end()) return error(syntax::eof_value);
    const char first = m_text[m_index++];
    if (!is_digit(first)) return error(syntax::invalid_number);
    constexpr std::int32_t limit = std::numeric_limits<std::int32_t>::max();
    std::int32_t exponent = first - '0';
    for (auto next = peek_byte(); next && is_digit(*next); next = peek_byte()) {
      ++m_index;
      const std::int32_t digit = *next - '0';
      // The exponent itself would exceed 2147483647. A nonzero number with such a positive
      // exponent is out of range, while "0e2147483648" and "1e-2147483648" become zero. The
      // remaining digits are consumed first so that reading resumes after the number.
      if (exponent >= limit / 10 && (exponent > limit / 10 || digit > limit % 10)) {
        if (nonzero && positive_exponent) return error(syntax::number_out_of_range);
        while (auto rest = peek_byte()) {
          if (!is_digit(*rest)) break;
          ++m_index;
        }
        return positive ? 0.0 : -0.0;
      }
      exponent = exponent * 10 + digit;
    }
  }
  return float_of_text(positive, start);
}

Result<double> Reader::float_of_text(bool positive, std::size_t start) {
  const char* first = m_text.data() + start;
  const char* last = m_text.data() + m_index;
  double value = 0.0;
  const auto [end, status] = std::from_chars(first, last, value);
  // from_chars reports overflow and underflow alike, so the order of magnitude separates them:
  // 1e400 gives 400 and is an error, 1e-400 gives -400 and becomes a zero that keeps the sign.
  if (status == std::errc::result_out_of_range) {
    if (magnitude_of(std::string_view(first, static_cast<std::size_t>(last - first))) > 0) {
      return error(syntax::number_out_of_range);
    }
    return positive ? 0.0 : -0.0;
  }
  // The conversion must use up exactly the characters the scanner accepted.
  if (status != std::errc() || end != last) return error(syntax::invalid_number);
  return value;
}

// ---- strings ----

Result<std::string_view> Reader::read_string_body() {
  // Clearing the buffer ends the life of a view that an earlier string with escapes returned, so
  // callers must copy such a text before reading the next one.
  m_scratch.clear();
  bool copied = false;
  std::size_t start = m_index;
  while (true) {
    m_index = find_string_special(m_text, m_index);
    if (at_end()) return error(syntax::eof_string);
    const char next = m_text[m_index];
    if (next == '"') {
      // Without escapes the result is a view straight into the text. With them, the last plain run
      // joins the buffer: for ab\ncd the buffer gets ab, then the newline, and cd is added here.
      std::string_view text = m_text.substr(start, m_index - start);
      if (copied) {
        m_scratch.append(text);
        text = m_scratch;
      }
      ++m_index;
      // Checked on the finished text, so both the raw bytes and the decoded escapes are covered.
      // The closing quotation mark has been consumed by then.
      if (!is_valid_utf8(text)) return error(syntax::invalid_unicode_code_point);
      return text;
    }
    if (next != '\\') {
      ++m_index;
      return error(syntax::control_character);
    }
    m_scratch.append(m_text.substr(start, m_index - start));
    copied = true;
    ++m_index;
    LK_JSON_TRY(read_escape());
    // The next plain run begins after the escape, otherwise its raw characters would be copied as
    // well.
    start = m_index;
  }
}

Result<void> Reader::read_escape() {
  if (at_end()) return error(syntax::eof_string);
  const char escape = m_text[m_index++];
  if (escape == 'u') return read_unicode_escape();
  const char decoded = decoded_escape(escape);
  if (decoded == '\0') return error(syntax::invalid_escape);
  m_scratch.push_back(decoded);
  return ok();
}

Result<char16_t> Reader::read_hex_escape() {
  // The cursor never passes the end, so the unsigned subtraction cannot wrap. It is moved to the
  // end before the error is raised.
  if (m_text.size() - m_index < 4) {
    m_index = m_text.size();
    return error(syntax::eof_string);
  }
  unsigned value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_digit_value(m_text[m_index + static_cast<std::size_t>(i)]);
    valid = valid && digit >= 0;
    // Four bits are added per digit: 00e9 gives 0, 0, 0xE, 0xE9. The mask keeps a negative digit
    // from disturbing the shift, and such a value is discarded below anyway.
    value = (value << 4U) | static_cast<unsigned>(digit & 0xF);
  }
  m_index += 4;
  if (!valid) return error(syntax::invalid_escape);
  return static_cast<char16_t>(value);
}

Result<void> Reader::read_unicode_escape() {
  auto unit = read_hex_escape();
  if (!unit) return unit.error();
  const char16_t first = *unit;
  // A trailing surrogate cannot come first, and units outside the surrogate range are complete
  // characters. Only a leading surrogate goes on to need a second escape.
  if (first >= 0xDC00 && first <= 0xDFFF) return error(syntax::lone_leading_surrogate);
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(m_scratch, first);
    return ok();
  }
  // A leading surrogate must be followed by the escape of a trailing one.
  for (char expected : std::string_view("\\u")) {
    if (at_end()) return error(syntax::eof_string);
    if (m_text[m_index++] != expected) return error(syntax::unexpected_end_of_hex_escape);
  }
  auto second = read_hex_escape();
  if (!second) return second.error();
  if (*second < 0xDC00 || *second > 0xDFFF) return error(syntax::lone_leading_surrogate);
  const char32_t code_point =
      0x10000 + ((static_cast<char32_t>(first - 0xD800) << 10U) | static_cast<char32_t>(*second - 0xDC00));
  append_utf8(m_scratch, code_point);
  return ok();
}

// ---- skipping ----

Result<void> Reader::skip_string_body() {
  while (true) {
    m_index = find_string_special(m_text, m_index);
    if (at_end()) return error(syntax::eof_string);
    const char next = m_text[m_index];
    if (next == '"') {
      ++m_index;
      return ok();
    }
    if (next != '\\') return error(syntax::control_character);
    ++m_index;
    if (at_end()) return error(syntax::eof_string);
    const char escape = m_text[m_index++];
    if (escape == 'u') {
      auto unit = read_hex_escape();
      if (!unit) return unit.error();
    } else if (decoded_escape(escape) == '\0') {
      return error(syntax::invalid_escape);
    }
  }
}

Result<void> Reader::skip_number() {
  // At the end of the text '\0' stands in for the missing byte and falls through to the invalid
  // number error. The caller has consumed any minus sign.
  const char first = at_end() ? '\0' : m_text[m_index];
  if (!at_end()) ++m_index;
  if (first == '0') {
    if (auto next = peek_byte(); next && is_digit(*next)) return peek_error(syntax::invalid_number);
  } else if (first >= '1' && first <= '9') {
    while (auto next = peek_byte()) {
      if (!is_digit(*next)) break;
      ++m_index;
    }
  } else {
    return error(syntax::invalid_number);
  }
  // Only the grammar is followed and no value is computed, so the size of the number plays no part
  // here.
  return skip_fraction_and_exponent();
}

Result<void> Reader::skip_fraction_and_exponent() {
  if (peek_byte() == '.') {
    ++m_index;
    bool any_digit = false;
    for (auto next = peek_byte(); next && is_digit(*next); next = peek_byte()) {
      any_digit = true;
      ++m_index;
    }
    if (!any_digit) return peek_error(syntax::invalid_number);
  }
  const auto marker = peek_byte();
  if (marker != 'e' && marker != 'E') return ok();
  ++m_index;
  // At most one sign is taken, and a digit must follow it.
  if (peek_byte() == '+' || peek_byte() == '-') ++m_index;
  const char first = at_end() ? '\0' : m_text[m_index];
  if (!at_end()) ++m_index;
  if (!is_digit(first)) return error(syntax::invalid_number);
  while (auto next = peek_byte()) {
    if (!is_digit(*next)) break;
    ++m_index;
  }
  return ok();
}

// Recurses through skip_container for nested values, with the depth counter as the bound. The
// words and strings share the cursor rule of the reading path: the first byte is consumed here and
// the helper takes the rest.
Result<void> Reader::skip_value() {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_value);
  const char next = m_text[m_index];
  switch (next) {
    case 'n':
      ++m_index;
      return read_ident("ull");
    case 't':
      ++m_index;
      return read_ident("rue");
    case 'f':
      ++m_index;
      return read_ident("alse");
    case '-':
      ++m_index;
      return skip_number();
    case '"':
      ++m_index;
      return skip_string_body();
    case '[':
    case '{':
      return skip_container(next);
    default:
      if (is_digit(next)) return skip_number();
      return peek_error(syntax::expected_value);
  }
}

// Skipped containers report what a skipping scan meets: a comma before the
// closing bracket reads as a missing value or key.
Result<void> Reader::skip_container(char opening) {
  const bool is_object = opening == '{';
  const char closing = is_object ? '}' : ']';
  const std::string_view eof = is_object ? syntax::eof_object : syntax::eof_list;
  // Uses the same depth budget as open_container, so skipped and read levels add up.
  // m_first_in_container is not touched, because next_element or next_key has already cleared it
  // for the parent.
  if (--m_remaining_depth == 0) return peek_error(syntax::recursion_limit_exceeded);
  ++m_index;
  skip_white_space();
  if (at_end()) return peek_error(eof);
  // An empty container is settled before the loop, which demands at least one value per round.
  // Each successful exit gives the depth level back.
  if (m_text[m_index] == closing) {
    ++m_index;
    ++m_remaining_depth;
    return ok();
  }
  while (true) {
    if (is_object) {
      skip_white_space();
      if (at_end()) return peek_error(eof);
      if (m_text[m_index] != '"') return peek_error(syntax::key_must_be_a_string);
      ++m_index;
      LK_JSON_TRY(skip_string_body());
      LK_JSON_TRY(read_colon());
    }
    LK_JSON_TRY(skip_value());
    skip_white_space();
    if (at_end()) return peek_error(eof);
    const char next = m_text[m_index];
    if (next == ',') {
      ++m_index;
      continue;
    }
    if (next == closing) {
      ++m_index;
      ++m_remaining_depth;
      return ok();
    }
    return peek_error(is_object ? syntax::expected_object_comma_or_end : syntax::expected_list_comma_or_end);
  }
}

// ---- whole values ----

Result<Value> Reader::read_value() {
  skip_white_space();
  if (at_end()) return peek_error(syntax::eof_value);
  const char next = m_text[m_index];
  switch (next) {
    case 'n':
      ++m_index;
      LK_JSON_TRY(read_ident("ull"));
      return Value();
    case 't':
    case 'f': {
      // The cursor stays on the first letter because read_bool consumes it itself. As that letter
      // is already known to fit, the expected text passed here never reaches a message, and the
      // same holds for read_number below.
      auto value = read_bool("a boolean");
      if (!value) return value.error();
      return Value(*value);
    }
    case '"': {
      ++m_index;
      auto text = read_string_body();
      if (!text) return text.error();
      return Value(*text);
    }
    case '[':
      return read_array_value();
    case '{':
      return read_object_value();
    default:
      break;
  }
  if (next != '-' && !is_digit(next)) return peek_error(syntax::expected_value);
  auto number = read_number("a number");
  if (!number) return number.error();
  return Value(*number);
}

Result<Value> Reader::read_array_value() {
  // read_value has already seen the bracket, so the type check of begin_array is not repeated.
  LK_JSON_TRY(open_container());
  Value::Array elements;
  while (true) {
    auto more = next_element();
    if (!more) return more.error();
    if (!*more) break;
    auto element = read_value();
    if (!element) return element.error();
    elements.push_back(std::move(*element));
  }
  LK_JSON_TRY(end_array());
  return Value(std::move(elements));
}

Result<Value> Reader::read_object_value() {
  LK_JSON_TRY(open_container());
  Value::Object members;
  while (true) {
    auto key = next_key();
    if (!key) return key.error();
    if (!*key) break;
    // The key must be copied before the member is read, since a string inside that member can
    // overwrite the m_scratch buffer the view points into.
    std::string name(**key);
    LK_JSON_TRY(read_colon());
    auto member = read_value();
    if (!member) return member.error();
    // A repeated key replaces the earlier member, so {"a":1,"a":2} yields 2 for a.
    members.insert_or_assign(std::move(name), std::move(*member));
  }
  LK_JSON_TRY(end_object());
  return Value(std::move(members));
}

Result<Value> parse(std::string_view text) {
  Reader reader(text);
  auto value = reader.read_value();
  if (!value) return value.error();
  // Only white space may follow the value: "1 2" fails here with trailing characters although the
  // 1 was read.
  LK_JSON_TRY(reader.finish());
  return value;
}

#undef LK_JSON_TRY

}  // namespace lk::json
