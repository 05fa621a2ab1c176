// A pull reader over one JSON text, for readers that check a record while
// they parse it (no Value is built first).
//
//   Reader reader(text);
//   if (auto opened = reader.begin_object(); !opened) return opened.error();
//   while (true) {
//     auto key = reader.next_key();          // nullopt at the closing brace
//     if (!key) return key.error();
//     if (!*key) break;
//     if (auto colon = reader.read_colon(); !colon) return colon.error();
//     ... read_string() / read_number() / skip_value() for the member ...
//   }
//   if (auto closed = reader.end_object(); !closed) return closed.error();
//   return reader.finish();                  // only white space may follow
//
// The input is bytes; strings must be UTF-8. Every error carries the suffix
// " at line L column C": the line counted from 1 and the column the number of
// bytes of that line read when the error was raised (a byte only looked at
// counts for the errors that say what it is, such as "expected value").
// Arrays and objects nest at most 127 levels; the 128th fails with
// "recursion limit exceeded". After an error the reader must not be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/number.h"
#include "json/value.h"

namespace lk::json {

enum class TokenKind { end, null, boolean, number, string, array, object, invalid };

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view text);

  // Skips white space and tells what the next value is; consumes nothing else.
  TokenKind peek();

  // Arrays. next_element answers whether an element follows (consuming the
  // comma before it), false at the closing bracket. end_array consumes the
  // closing bracket; elements left over fail with "trailing characters" (or
  // "trailing comma" for a comma right before the bracket).
  Result<void> begin_array();
  Result<bool> next_element();
  Result<void> end_array();

  // Objects. next_key answers the next member's key, or nullopt at the closing
  // brace; the view lives until the next call. read_colon must follow a key
  // before the member's value is read or skipped.
  Result<void> begin_object();
  Result<std::optional<std::string_view>> next_key();
  Result<void> read_colon();
  Result<void> end_object();

  // Scalars. Another kind of value fails with the invalid-type error naming
  // `expected` (the value is consumed to describe it, as in
  // `invalid type: integer `5`, expected a string`).
  Result<std::string_view> read_string(std::string_view expected = "a string");
  Result<bool> read_bool(std::string_view expected = "a boolean");
  Result<Number> read_number(std::string_view expected);
  // Consumes a null and answers true, or answers false and consumes nothing.
  Result<bool> read_null_if_present();

  Result<Value> read_value();  // any value, whole
  Result<void> skip_value();   // any value; its strings are not checked for UTF-8

  // Only white space may follow the value: else "trailing characters".
  Result<void> finish();

  // The invalid-type error for the next value (after white space was skipped).
  Error invalid_type(std::string_view expected);
  // `message` with the position of the bytes consumed so far.
  Error error_here(std::string_view message) const;
  // A record's own error inside an object or array (a missing field, an
  // invalid length, ...): like error_here, after the closing bracket that
  // directly follows, if any, was consumed.
  Error error_before_close(std::string_view message, char closing);

  Position position() const { return position_of(m_index); }

 private:
  Result<void> open_container();
  Result<void> skip_comma_before(char closing);
  void close_container();
  Result<Number> read_number_after_sign(bool positive);
  Result<double> read_float_tail(bool positive, std::size_t start, std::uint64_t significand);
  Result<double> float_of_text(bool positive, std::size_t start);
  Result<std::string_view> read_string_body();
  Result<void> read_escape();
  Result<void> read_unicode_escape();
  Result<char16_t> read_hex_escape();
  Result<void> read_ident(std::string_view rest);
  Result<void> skip_string_body();
  Result<void> skip_number();
  Result<void> skip_fraction_and_exponent();
  Result<void> skip_container(char opening);
  Result<Value> read_array_value();
  Result<Value> read_object_value();

  void skip_white_space();
  std::optional<char> peek_byte() const;
  bool at_end() const { return m_index >= m_text.size(); }

  Position position_of(std::size_t index) const;
  Error error_at(std::string_view message, std::size_t index) const;
  Error error(std::string_view message) const { return error_at(message, m_index); }
  Error peek_error(std::string_view message) const;

  std::string_view m_text;
  std::size_t m_index = 0;
  int m_remaining_depth = 128;
  bool m_first_in_container = false;
  std::string m_scratch;
};

// Reads one whole text as a Value: only white space around the value.
Result<Value> parse(std::string_view text);

}  // namespace lk::json
