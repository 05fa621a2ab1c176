/*
 * Pins how Error joins its causes into one line and how Result carries either a value or an Error.
 * The two small helpers return through the implicit conversions that callers of Result rely on, so
 * these tests also break at compile time if a conversion is lost.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <string>

#include "base/result.h"

namespace lk {
namespace {

TEST(ErrorTest, ChainJoinsCausesWithColons) {
  // Causes nest from the outside in, and chain() prints them in that order, while message() stays
  // with the outermost text.
  Error error("failed to fetch game info",
              Error("request failed", Error::from_os("Connection refused", 111)));
  EXPECT_EQ(error.message(), "failed to fetch game info");
  EXPECT_EQ(error.chain(), "failed to fetch game info: request failed: Connection refused (os error 111)");
  ASSERT_NE(error.cause(), nullptr);
  EXPECT_EQ(error.cause()->message(), "request failed");
}

TEST(ErrorTest, ErrorWithoutCauseIsItsOwnChain) {
  Error error("operation cancelled");
  EXPECT_EQ(error.cause(), nullptr);
  EXPECT_EQ(error.chain(), "operation cancelled");
}

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return Error("not a digit");
  return c - '0';
}

// A Result<void> has no value to return, so success has to be spelled as ok().
Result<void> require_even(int n) {
  if (n % 2 != 0) return Error("odd");
  return ok();
}

TEST(ResultTest, CarriesValueOrError) {
  auto seven = parse_digit('7');
  ASSERT_TRUE(seven);
  EXPECT_EQ(*seven, 7);
  auto bad = parse_digit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "not a digit");
  EXPECT_EQ(bad.value_or(-1), -1);
  EXPECT_TRUE(require_even(2));
  EXPECT_EQ(require_even(3).error().message(), "odd");
}

TEST(ResultTest, ConvertsFromConstructibleValues) {
  Result<std::string> text = "literal";
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "literal");
}

}  // namespace
}  // namespace lk
