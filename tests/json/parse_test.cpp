/*
 * Feeds texts to the parser and checks either the exact error or the value tree that comes back.
 * Errors are compared as whole messages, position included, so the tests also fix the byte at
 * which parsing gives up. Accepted numbers are compared by value and by kind, because an integer
 * and a float of equal size are different values here. The last tests look into the decoded tree:
 * float sign, string bytes and object members.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/reader.h"
#include "json/value.h"

namespace lk::json {
namespace {

struct ErrorCase {
  const char* name;
  std::string text;
  std::string error;
};

// Turns either outcome into one string. Accepted text gives `(parsed)`, which equals none of the
// expected messages, so a text that wrongly parses shows up as a plain mismatch.
std::string parse_error(std::string_view text) {
  auto value = parse(text);
  return value ? "(parsed)" : value.error().message();
}

TEST(ParseTest, SyntaxErrorsCarryTheirPosition) {
  const ErrorCase cases[] = {
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"only blanks", " \n ", "EOF while parsing a value at line 2 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"second value", "{} x", "trailing characters at line 1 column 4"},
      {"trailing comma in array", "[1,]", "trailing comma at line 1 column 4"},
      {"trailing comma in object", "{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"missing comma in array", "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"missing comma in object", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"missing colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"number key", "{1:2}", "key must be a string at line 1 column 2"},
      {"leading comma", "[,1]", "expected value at line 1 column 2"},
      {"open array", "[", "EOF while parsing a list at line 1 column 1"},
      {"open array after element", "[1", "EOF while parsing a list at line 1 column 2"},
      {"open array after comma", "[1,", "EOF while parsing a value at line 1 column 3"},
      {"open object", "{", "EOF while parsing an object at line 1 column 1"},
      {"open object after key", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"open object after colon", "{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"open string", "\"abc", "EOF while parsing a string at line 1 column 4"},
      {"short literal", "tru", "EOF while parsing a value at line 1 column 3"},
      {"wrong literal", "trux", "expected ident at line 1 column 4"},
      {"capital literal", "Null", "expected value at line 1 column 1"},
      {"unknown escape", "\"\\x\"", "invalid escape at line 1 column 3"},
      {"leading zero", "01", "invalid number at line 1 column 2"},
      {"lone minus", "-", "EOF while parsing a value at line 1 column 1"},
      {"minus letter", "-a", "invalid number at line 1 column 2"},
      {"point at end", "1.", "EOF while parsing a value at line 1 column 2"},
      {"point letter", "1.a", "invalid number at line 1 column 3"},
      {"exponent at end", "1e", "EOF while parsing a value at line 1 column 2"},
      {"exponent sign at end", "1e+", "EOF while parsing a value at line 1 column 3"},
      {"exponent letter", "1ex", "invalid number at line 1 column 3"},
      {"huge float", "1e400", "number out of range at line 1 column 5"},
      {"huge float in array", "[2.5e308]", "number out of range at line 1 column 8"},
      {"huge exponent", "1e99999999999", "number out of range at line 1 column 12"},
      {"invalid UTF-8", "\"\xFF\"", "invalid unicode code point at line 1 column 3"},
      {"overlong UTF-8", "\"\xC0\xAF\"", "invalid unicode code point at line 1 column 4"},
      {"UTF-8 surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"control character", "\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"raw line feed in string", "\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"trailing surrogate first", "\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"leading surrogate alone", "\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"leading surrogate then other escape", "\"\\ud800\\n\"",
       "unexpected end of hex escape at line 1 column 9"},
      {"leading surrogate then letter", "\"\\ud800\\u0041\"",
       "lone leading surrogate in hex escape at line 1 column 13"},
      {"short hex escape", "\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"bad hex digit", "\"\\u12g4\"", "invalid escape at line 1 column 7"},
      {"later line", "[1,\n2,\n", "EOF while parsing a value at line 3 column 0"},
      {"trailing on later line", "{\"a\":1}\n\n  x", "trailing characters at line 3 column 3"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_error(c.text), c.error);
  }
}

TEST(ParseTest, NestingStopsAtTheRecursionLimit) {
  // 127 open arrays are the deepest nesting accepted; one more is refused at its own opening
  // bracket.
  const std::string deepest_allowed = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse(deepest_allowed));
  // 63 arrays, the object and its inner array make 65 levels. The 64 blanks lengthen the text but
  // add no depth.
  const std::string mixed = std::string(63, '[') + std::string(64, ' ') + "{\"a\":[]}" + std::string(63, ']');
  EXPECT_TRUE(parse(mixed));
  EXPECT_EQ(parse_error(std::string(128, '[')), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 128; ++i)
    objects += "{\"k\":";
  // Each `{"k":` takes 5 bytes, so 127 of them fill 635 columns and the 128th brace stands at
  // column 636.
  EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(ParseTest, IntegersStayExactAndOverflowToFloats) {
  struct NumberCase {
    const char* text;
    Value expected;
  };
  // The first integer past either end of the 64-bit range turns into a float: 18446744073709551615
  // stays exact, 18446744073709551616 becomes a double. An exponent makes a float even of a whole
  // number, as in 1e3. Zero with a huge exponent is still 0.0, whereas 1 with the same exponent is
  // a syntax test's range error. Numbers too small for a double, such as 1e-400, come back as 0.0.
  const NumberCase cases[] = {
      {"0", Value(0)},
      {"18446744073709551615", Value(std::numeric_limits<std::uint64_t>::max())},
      {"18446744073709551616", Value(18446744073709551616.0)},
      {"-1", Value(-1)},
      {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
      {"-9223372036854775809", Value(-9223372036854775809.0)},
      {"1.0", Value(1.0)},
      {"1e3", Value(1000.0)},
      {"1E-2", Value(0.01)},
      {"1e+2", Value(100.0)},
      {"-1.5E+3", Value(-1500.0)},
      {"0e99999999999", Value(0.0)},
      {"1e-99999999999", Value(0.0)},
      {"123456789012345678901234567890", Value(1.2345678901234568e29)},
      {"0.1", Value(0.1)},
      {"1e-400", Value(0.0)},
      {"2.2250738585072014e-308", Value(2.2250738585072014e-308)},
      {"1.7976931348623157e308", Value(1.7976931348623157e308)},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = parse(c.text);
    ASSERT_TRUE(value) << value.error().message();
    // The two kind checks after the equality help to tell a wrong number from a number stored as
    // the wrong kind.
    EXPECT_EQ(*value, c.expected);
    EXPECT_EQ(value->is_u64(), c.expected.is_u64());
    EXPECT_EQ(value->is_double(), c.expected.is_double());
  }
}

TEST(ParseTest, NegativeZeroIsAFloat) {
  auto value = parse("-0");
  ASSERT_TRUE(value);
  ASSERT_TRUE(value->is_double());
  // -0.0 compares equal to 0.0, so the sign bit is what shows that the minus survived. An integer
  // zero could not hold it.
  EXPECT_TRUE(std::signbit(*value->as_double()));
}

TEST(ParseTest, StringsDecodeEscapesAndSurrogatePairs) {
  // The two surrogates form one code point: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which is F0
  // 9F 98 80 in UTF-8. The second element holds the same two characters unescaped and has to give
  // the same bytes for them.
  auto value = parse(R"(["\u00e9\ud83d\ude00\n\t\/\\\"", "raw é 😀"])");
  ASSERT_TRUE(value) << value.error().message();
  // Refers into the parsed tree, so value has to outlive it.
  const Value::Array& elements = *value->as_array();
  EXPECT_EQ(*elements[0].as_string(), "\xC3\xA9\xF0\x9F\x98\x80\n\t/\\\"");
  EXPECT_EQ(*elements[1].as_string(), "raw \xC3\xA9 \xF0\x9F\x98\x80");
}

TEST(ParseTest, RepeatedKeyKeepsItsLastValue) {
  auto value = parse(R"({"b":1,"a":2,"b":{"c":3}})");
  ASSERT_TRUE(value);
  // Two of the three written members remain. The later `b` replaces the earlier one, an object in
  // place of the number 1, and iteration starts at `a` because members are ordered by key and not
  // by their place in the text.
  ASSERT_EQ(value->as_object()->size(), 2U);
  EXPECT_EQ(*value->find("b"), (Value(Value::Object{{"c", 3}})));
  EXPECT_EQ(value->as_object()->begin()->first, "a");
}

}  // namespace
}  // namespace lk::json
