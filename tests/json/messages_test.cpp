/*
 * Compares the wording of JSON error messages with exact strings. Two tests cover how an offending
 * value is described, and the third covers the sentences built around such a description: `null`,
 * the text describe_value gives for an empty value, is also what invalid_type takes as its first
 * argument. A change of a single blank or quote mark in the wording therefore fails here.
 */
#include "json/messages.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "json/value.h"

namespace lk::json {
namespace {

TEST(MessagesTest, ValuesAreDescribedAsTheErrorTextsNameThem) {
  struct DescribeCase {
    Value value;
    std::string text;
  };
  // Floats keep a fraction or an exponent, so 1.0 can be told from the integer 1.
  // 18446744073709551616.0 is 2^64, one above the largest 64-bit integer.
  const DescribeCase cases[] = {
      {Value(), "null"},
      {Value(true), "boolean `true`"},
      {Value(false), "boolean `false`"},
      {Value(5), "integer `5`"},
      {Value(-1), "integer `-1`"},
      {Value(1.0), "floating point `1.0`"},
      {Value(1024.0), "floating point `1024.0`"},
      {Value(1e300), "floating point `1e300`"},
      {Value(18446744073709551616.0), "floating point `1.8446744073709552e19`"},
      {Value("x"), "string \"x\""},
      {Value(Value::Array{}), "sequence"},
      {Value(Value::Object{}), "map"},
  };
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(describe_value(c.value), c.text);
  }
}

TEST(MessagesTest, StringsAreShownWithDebugEscapes) {
  struct StringCase {
    std::string text;
    std::string shown;
  };
  // The third text states its length of 4 because a plain literal would end at the embedded NUL.
  // Controls without a short escape appear as unpadded hex in braces. The no-break space, the
  // combining accent and the byte-order mark are escaped too, while é and Hangul pass through.
  const StringCase cases[] = {
      {"a\"b\\c", R"(string "a\"b\\c")"},
      {"it's", R"(string "it's")"},
      {std::string("\n\t\r\0", 4), R"(string "\n\t\r\0")"},
      {"\x01\x1f\x7f", R"(string "\u{1}\u{1f}\u{7f}")"},
      {"\xC2\xA0", R"(string "\u{a0}")"},
      {"e\xCC\x81", R"(string "e\u{301}")"},
      {"\xEF\xBB\xBF", R"(string "\u{feff}")"},
      {"\xC3\xA9 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
       "string \"\xC3\xA9 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\""},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(describe_string(c.text), c.shown);
  }
}

TEST(MessagesTest, RecordErrorTexts) {
  constexpr std::array<std::string_view, 2> two = {"quenby", "larkmoor"};
  constexpr std::array<std::string_view, 3> three = {"a", "b", "c"};
  // Two names are joined by `or`; with three the text changes to a comma list after `one of`.
  EXPECT_EQ(unknown_variant("Quenby", two), "unknown variant `Quenby`, expected `quenby` or `larkmoor`");
  EXPECT_EQ(unknown_variant("x", three), "unknown variant `x`, expected one of `a`, `b`, `c`");
  EXPECT_EQ(invalid_type("null", "a string"), "invalid type: null, expected a string");
  EXPECT_EQ(invalid_value("integer `-1`", "u64"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(invalid_length(2, "struct GameInfo with 8 elements"),
            "invalid length 2, expected struct GameInfo with 8 elements");
  EXPECT_EQ(missing_field("files"), "missing field `files`");
  EXPECT_EQ(duplicate_field("Version"), "duplicate field `Version`");
}

}  // namespace
}  // namespace lk::json
