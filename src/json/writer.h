// JSON output: compact (no white space) or pretty (two-space indent, ": "
// after keys, empty containers as "{}" and "[]").
//
//   Writer out(Layout::pretty);
//   out.begin_object();
//   out.key("files");
//   out.begin_array();
//   out.end_array();
//   out.end_object();
//   std::string text = out.take();  // "{\n  \"files\": []\n}"
//
// Separators and indentation are added by the writer; the caller only says
// what comes next. Strings are escaped as JSON requires and nothing more: the
// quotation mark, the backslash and U+0000 to U+001F (\b \t \n \f \r, else
// \u00xx in lower-case hex); "/" and everything from U+007F up stay as they
// are. Bytes that are not UTF-8 are written as U+FFFD, so the output is always
// valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/value.h"

namespace lk::json {

enum class Layout { compact, pretty };

class Writer {
 public:
  // `indent_level` is the nesting level the first value starts at (pretty
  // layout only): a record written inside a map of the caller's.
  explicit Writer(Layout layout = Layout::compact, int indent_level = 0);

  void null();
  void boolean(bool value);
  void integer(std::uint64_t value);
  void integer(std::int64_t value);
  template <typename Integer>
  requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) void integer(Integer value) {
    if constexpr (std::is_signed_v<Integer>) {
      integer(static_cast<std::int64_t>(value));
    } else {
      integer(static_cast<std::uint64_t>(value));
    }
  }
  // Shortest round-trip form laid out as format_float does; null when not finite.
  void floating(double value);
  void string(std::string_view text);
  void value(const Value& value);  // objects with their keys in ascending byte order
  // Splices `json_text`, compact JSON the caller has already written (a record
  // in its declaration order, say), in as one value, unchanged.
  void raw_value(std::string_view json_text);

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  const std::string& text() const { return m_out; }
  std::string take() { return std::move(m_out); }

 private:
  void open(char bracket);
  void close(char bracket);
  void before_value();
  void before_member();
  void newline_and_indent();

  std::string m_out;
  Layout m_layout;
  int m_level;
  int m_open_containers = 0;
  bool m_first_member = false;  // nothing written yet in the innermost open container
  bool m_after_key = false;
};

// Compact and pretty text of a value.
std::string to_json(const Value& value);
std::string to_json_pretty(const Value& value);

// The shortest text that reads back to `value`: whole numbers below 1e16 in
// magnitude end in ".0" (70.0), other numbers from 1e-5 up to below 1e16 are
// plain decimals (12.5, 0.001234), all others use an exponent without "+"
// (1e16, 1.5e-7); 0.0 and -0.0. Not-a-number and infinities give "NaN",
// "inf" and "-inf" (the writer puts null in their place).
std::string format_float(double value);

// Appends `text` as a quoted, escaped JSON string.
void append_quoted(std::string& out, std::string_view text);

}  // namespace lk::json
