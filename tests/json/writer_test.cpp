/*
 * Checks the exact text written for values, in the compact and the pretty layout. Two tests parse
 * the output again, which ties the writer to the parser: a float or a whole tree has to come back
 * equal. Two others call a Writer themselves, opening a container, writing its content and closing
 * it before the text is taken.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/reader.h"
#include "json/value.h"

namespace lk::json {
namespace {

TEST(WriterTest, FloatsUseTheShortestFormLaidOutByMagnitude) {
  struct FloatCase {
    double value;
    const char* text;
  };
  // The rows stand on both sides of each change of layout: 1e-5 is written plainly and 9.99e-6
  // with an exponent, 9999999999999998.0 plainly and 1e16 with an exponent. The digits are the
  // fewest that read back to the same double, which is why 25.0 / 3.0 ends in 4.
  const FloatCase cases[] = {
      {70.0, "70.0"},
      {100.0, "100.0"},
      {12.5, "12.5"},
      {0.001234, "0.001234"},
      {0.1, "0.1"},
      {1e-5, "0.00001"},
      {1.5e-7, "1.5e-7"},
      {9.99e-6, "9.99e-6"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1.2345678901234568e17, "1.2345678901234568e17"},
      {1e21, "1e21"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {25.0 / 3.0, "8.333333333333334"},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_float(c.value), c.text);
    EXPECT_EQ(to_json(Value(c.value)), c.text);
    auto back = parse(c.text);
    ASSERT_TRUE(back);
    // The sign is compared on its own because -0.0 == 0.0 holds.
    EXPECT_EQ(std::signbit(*back->as_double()), std::signbit(c.value));
    EXPECT_EQ(*back->as_double(), c.value);
  }
}

TEST(WriterTest, NonFiniteFloatsAreWrittenAsNull) {
  EXPECT_EQ(to_json(Value(std::numeric_limits<double>::quiet_NaN())), "null");
  EXPECT_EQ(to_json(Value(std::numeric_limits<double>::infinity())), "null");
  // JSON has no spelling for infinity or NaN. The null takes the place of the one element, and its
  // neighbour 1.0 is kept.
  EXPECT_EQ(to_json(Value(Value::Array{-std::numeric_limits<double>::infinity(), 1.0})), "[null,1.0]");
}

TEST(WriterTest, StringsEscapeOnlyWhatJsonRequires) {
  struct EscapeCase {
    const char* name;
    std::string text;
    std::string json;
  };
  // The controls row states its length of 3 because the text begins with a NUL. In the last row
  // the literals are split before `b`, which is a hex digit and would otherwise be read as part of
  // the escape. Each of the two bad bytes there becomes EF BF BD, the UTF-8 form of U+FFFD.
  const EscapeCase cases[] = {
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls", std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"solidus and delete", "/\x7f", "\"/\x7f\""},
      {"non-ASCII", "\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80", "\"\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80\""},
      {"invalid UTF-8 becomes U+FFFD",
       "a\xFF"
       "b\xC3",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_json(Value(c.text)), c.json);
  }
}

TEST(WriterTest, IntegersAreExact) {
  EXPECT_EQ(to_json(Value(Value::Array{std::numeric_limits<std::uint64_t>::max(),
                                       std::numeric_limits<std::int64_t>::min(), 0, -1})),
            "[18446744073709551615,-9223372036854775808,0,-1]");
}

TEST(WriterTest, IntegersOfAnyWidthAreWrittenExactly) {
  Writer out;
  out.begin_array();
  out.integer(5);
  out.integer(-7);
  // std::uint8_t is usually a character type, so this shows that it is written as the number 255
  // and not as a byte.
  out.integer(std::uint8_t{255});
  out.integer(std::numeric_limits<std::int64_t>::min());
  out.end_array();
  EXPECT_EQ(out.text(), "[5,-7,255,-9223372036854775808]");
}

TEST(WriterTest, FreeValuesWriteObjectKeysInAscendingByteOrder) {
  // Output follows the key bytes and not the order of insertion: Z (0x5A) comes before the
  // lower-case letters, and é comes last because its first byte is 0xC3. The nested object is
  // sorted in the same way.
  Value payload;
  payload["sdkConfig"] = Value::Object{{"z", 1}, {"a", true}};
  payload["dllPath"] = "C:\\Vantor\\VantorSDK.dll";
  payload["body"] = Value::Object{};
  payload["\xC3\xA9"] = 1;
  payload["Z"] = 2;
  EXPECT_EQ(to_json(payload),
            R"({"Z":2,"body":{},"dllPath":"C:\\Vantor\\VantorSDK.dll","sdkConfig":{"a":true,"z":1},)"
            "\"\xC3\xA9\":1}");
}

TEST(WriterTest, PrettyLayoutIndentsByTwoSpaces) {
  auto value = parse(R"({"b":[1,{},[]],"a":{"x":null,"y":"s"},"c":[]})");
  ASSERT_TRUE(value);
  // Empty containers stay closed on their line. The members come out as a, b, c although the text
  // names b first.
  EXPECT_EQ(to_json_pretty(*value),
            "{\n"
            "  \"a\": {\n"
            "    \"x\": null,\n"
            "    \"y\": \"s\"\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"c\": []\n"
            "}");
  EXPECT_EQ(to_json_pretty(Value(Value::Object{})), "{}");
  EXPECT_EQ(to_json_pretty(Value(Value::Array{})), "[]");
}

TEST(WriterTest, PrettyLayoutCanStartAtTheCallersIndent) {
  // The starting indent of 1 leaves the opening brace alone, which suits text that continues a
  // line of the caller. The member stands at (1 + 1) * 2 = 4 blanks and the closing brace at 2.
  Writer out(Layout::pretty, 1);
  out.begin_object();
  out.key("gameId");
  out.string("emberwake");
  out.end_object();
  EXPECT_EQ(out.text(), "{\n    \"gameId\": \"emberwake\"\n  }");
}

TEST(WriterTest, ParsedTextsRoundTrip) {
  const char* texts[] = {
      R"({"a":[1,-2,3.5,"x\u0001",true,false,null],"b":{"c":{}}})",
      R"([18446744073709551615,-9223372036854775808,1e300,-0.0,0.1])",
      R"("\ud83d\ude00")",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto first = parse(text);
    ASSERT_TRUE(first);
    // Both layouts are parsed again and compared as trees, so white space and key order in the
    // texts do not count.
    auto compact = parse(to_json(*first));
    auto pretty = parse(to_json_pretty(*first));
    ASSERT_TRUE(compact);
    ASSERT_TRUE(pretty);
    EXPECT_EQ(*compact, *first);
    EXPECT_EQ(*pretty, *first);
  }
}

}  // namespace
}  // namespace lk::json
