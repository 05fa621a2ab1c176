/*
 * Feeds Content-Range values to the parser and compares the result with a table. Both ends of a
 * range are inclusive, a total of `*` becomes nullopt, and a malformed or contradictory value
 * gives no range at all.
 */
#include "net/content_range.h"

#include <gtest/gtest.h>

#include <vector>

namespace lk::net {
namespace {

TEST(ParseContentRange, ReadsTheStartOfA206Answer) {
  struct Row {
    const char* value;
    std::optional<ContentRange> expected;
  };
  // The last byte must lie below the total: 99 of 100 passes, 100 of 100 doesn't.
  // 18446744073709551615 is the largest 64-bit value; one more must be refused, not wrapped to 0.
  const std::vector<Row> rows = {
      {"bytes 40-99/100", ContentRange{40, 99, 100}},
      {"bytes 0-0/1", ContentRange{0, 0, 1}},
      {" bytes 1000-1999/*", ContentRange{1000, 1999, std::nullopt}},
      {"bytes 0-18446744073709551614/18446744073709551615",
       ContentRange{0, 18446744073709551614ULL, 18446744073709551615ULL}},
      {"bytes */100", std::nullopt},
      {"bytes 40-39/100", std::nullopt},
      {"bytes 40-100/100", std::nullopt},
      {"bytes 40-/100", std::nullopt},
      {"bytes -5/100", std::nullopt},
      {"bytes 4 0-99/100", std::nullopt},
      {"items 0-1/2", std::nullopt},
      {"bytes=0-1/2", std::nullopt},
      {"bytes 0-1", std::nullopt},
      {"bytes 0-18446744073709551616/*", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    const auto range = parse_content_range(row.value);
    ASSERT_EQ(range.has_value(), row.expected.has_value()) << row.value;
    if (!range) continue;
    EXPECT_EQ(range->first, row.expected->first) << row.value;
    EXPECT_EQ(range->last, row.expected->last) << row.value;
    EXPECT_EQ(range->total, row.expected->total) << row.value;
  }
}

}  // namespace
}  // namespace lk::net
