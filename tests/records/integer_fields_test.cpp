/*
 * Reads integers of several widths from JSON by two routes, from a parsed value and straight from
 * text, and compares what is written back or the error. One expected string serves both routes:
 * for an error, the loop appends the position that the text route adds. The later cases give
 * numbers and other JSON kinds that u32 must refuse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "records/outcome.h"

namespace lk::records {
namespace {

using testing::text_outcome;
using testing::value_outcome;

// Each integer type at min-1, min, max and max+1, read from a text and from
// a parsed value; the text error is the value error plus its position.
TEST(IntegerFieldsTest, RangesAtEveryBoundary) {
  struct Case {
    // Used for the trace alone. The type really read is fixed by the two function pointers, which
    // have to name the same type in each case.
    const char* type;
    testing::Outcome from_value;
    testing::Outcome from_text;
    // The JSON exactly as read. Its length also gives the expected error column.
    std::string text;
    std::string expected;  // the number as written back, or the error without position
  };
  // A number that fits 64 bits but not the target is an invalid value: 256 for u8, or
  // 9223372036854775808 for i64, which still fits an unsigned 64-bit integer. Beyond 64 bits the
  // parser holds a floating-point number, so 18446744073709551616 is an invalid type, shown as
  // 1.8446744073709552e19. The same happens to -0, 1.0 and 1e3: a sign on zero, a fraction or an
  // exponent makes the number floating point, even when its value is whole.
  const Case cases[] = {
      {"u8", value_outcome<std::uint8_t>, text_outcome<std::uint8_t>, "-1",
       "error: invalid value: integer `-1`, expected u8"},
      {"u8", value_outcome<std::uint8_t>, text_outcome<std::uint8_t>, "0", "0"},
      {"u8", value_outcome<std::uint8_t>, text_outcome<std::uint8_t>, "255", "255"},
      {"u8", value_outcome<std::uint8_t>, text_outcome<std::uint8_t>, "256",
       "error: invalid value: integer `256`, expected u8"},
      {"u32", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "-1",
       "error: invalid value: integer `-1`, expected u32"},
      {"u32", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "0", "0"},
      {"u32", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "4294967295", "4294967295"},
      {"u32", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "4294967296",
       "error: invalid value: integer `4294967296`, expected u32"},
      {"u64", value_outcome<std::uint64_t>, text_outcome<std::uint64_t>, "-1",
       "error: invalid value: integer `-1`, expected u64"},
      {"u64", value_outcome<std::uint64_t>, text_outcome<std::uint64_t>, "0", "0"},
      {"u64", value_outcome<std::uint64_t>, text_outcome<std::uint64_t>, "18446744073709551615",
       "18446744073709551615"},
      {"u64", value_outcome<std::uint64_t>, text_outcome<std::uint64_t>, "18446744073709551616",
       "error: invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {"i32", value_outcome<std::int32_t>, text_outcome<std::int32_t>, "-2147483649",
       "error: invalid value: integer `-2147483649`, expected i32"},
      {"i32", value_outcome<std::int32_t>, text_outcome<std::int32_t>, "-2147483648", "-2147483648"},
      {"i32", value_outcome<std::int32_t>, text_outcome<std::int32_t>, "2147483647", "2147483647"},
      {"i32", value_outcome<std::int32_t>, text_outcome<std::int32_t>, "2147483648",
       "error: invalid value: integer `2147483648`, expected i32"},
      {"i64", value_outcome<std::int64_t>, text_outcome<std::int64_t>, "-9223372036854775809",
       "error: invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {"i64", value_outcome<std::int64_t>, text_outcome<std::int64_t>, "-9223372036854775808",
       "-9223372036854775808"},
      {"i64", value_outcome<std::int64_t>, text_outcome<std::int64_t>, "9223372036854775807",
       "9223372036854775807"},
      {"i64", value_outcome<std::int64_t>, text_outcome<std::int64_t>, "9223372036854775808",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {"u32 from -0", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "-0",
       "error: invalid type: floating point `-0.0`, expected u32"},
      {"u32 from 1.0", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "1.0",
       "error: invalid type: floating point `1.0`, expected u32"},
      {"u32 from 1e3", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "1e3",
       "error: invalid type: floating point `1000.0`, expected u32"},
      {"u32 from text", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "\"7\"",
       "error: invalid type: string \"7\", expected u32"},
      {"u32 from null", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "null",
       "error: invalid type: null, expected u32"},
      {"u32 from boolean", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "true",
       "error: invalid type: boolean `true`, expected u32"},
      {"u32 from array", value_outcome<std::uint32_t>, text_outcome<std::uint32_t>, "[1]",
       "error: invalid type: sequence, expected u32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    EXPECT_EQ(c.from_value(c.text), c.expected);
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // text begins with "error: ".
    const bool is_error = c.expected.rfind("error: ", 0) == 0;
    // Arrays and objects are described before they are consumed.
    const std::size_t column = c.text[0] == '[' ? 0 : c.text.size();
    // A successful read has no position, so the number is compared as it stands.
    EXPECT_EQ(c.from_text(c.text),
              is_error ? c.expected + " at line 1 column " + std::to_string(column) : c.expected);
  }
}

}  // namespace
}  // namespace lk::records
