/*
 * Checks how a JSON value classifies its numbers and how it changes kind while a tree is built in
 * place. Many results are compared in written form, so the writer takes part in these tests.
 */
#include "json/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "json/writer.h"

namespace lk::json {
namespace {

TEST(ValueTest, IntegersKeepTheirClassification) {
  // The two integer checks overlap: 0 and 42 fit both ranges, while -1 and the outer limits fit
  // one. A float fits neither, even when it is whole.
  const struct {
    Value value;
    bool is_u64;
    bool is_i64;
    const char* written;
  } cases[] = {
      {Value(0), true, true, "0"},
      {Value(-1), false, true, "-1"},
      {Value(std::int64_t{42}), true, true, "42"},
      {Value(std::numeric_limits<std::uint64_t>::max()), true, false, "18446744073709551615"},
      {Value(std::numeric_limits<std::int64_t>::min()), false, true, "-9223372036854775808"},
      {Value(2.0), false, false, "2.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(c.value.is_u64(), c.is_u64);
    EXPECT_EQ(c.value.is_i64(), c.is_i64);
    EXPECT_EQ(to_json(c.value), c.written);
  }
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_EQ(Value(std::int64_t{7}), Value(std::uint64_t{7}));
}

TEST(ValueTest, BuildingReplacesAValueOfAnotherKind) {
  Value value = "text";
  // Indexing by key turns the string into an object; push_back likewise turns the later 5 into an
  // array.
  value["a"]["b"] = true;
  value["a"]["c"].push_back(1);
  value["a"]["c"].push_back("x");
  EXPECT_EQ(to_json(value), R"({"a":{"b":true,"c":[1,"x"]}})");
  value["a"] = 5;
  value["a"].push_back(nullptr);
  EXPECT_EQ(to_json(value), R"({"a":[null]})");
  // A missing key and a value that is no object both give a null pointer.
  EXPECT_EQ(value.find("missing"), nullptr);
  EXPECT_EQ(Value(3).find("a"), nullptr);
}

}  // namespace
}  // namespace lk::json
