/*
 * Feeds small JSON texts through the helpers that pick a string field by a list of keys and that
 * turn answer data and optional texts into log wording. parse() produces the value, the helper
 * reads it, and each row pairs an input with the exact expected result.
 */
#include "auth/bridge/bridge_data.h"

#include <gtest/gtest.h>

#include "json/reader.h"

namespace lk::bridge {
namespace {

json::Value parse(std::string_view text) {
  // Text that does not parse becomes a JSON string, so a mistyped row fails its comparison and
  // does not stop the program.
  return json::parse(text).value_or(json::Value("<not json>"));
}

TEST(FirstStringFieldTest, TheFirstKeyHoldingAStringDecides) {
  struct Row {
    std::string_view data;
    std::optional<std::string> expected;
  };
  // The first row shows that an empty string still decides: it answers nullopt without going on to
  // accessToken. A number, null or bool is passed over. When both spellings are present, the key
  // list's order wins, not the object's.
  const Row rows[] = {
      {R"({"token":"","accessToken":"a1"})", std::nullopt},
      {R"({"token":5,"accessToken":"a1"})", "a1"},
      {R"({"token":null,"Token":true,"AccessToken":"last"})", "last"},
      {R"({"Token":"t2","token":"t1"})", "t1"},
      {R"({"other":"x"})", std::nullopt},
      {R"(["token","t"])", std::nullopt},
      {"null", std::nullopt},
      {R"("token")", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(first_string_field(parse(row.data), kTokenKeys), row.expected) << row.data;
  }
}

TEST(FirstStringFieldTest, KeyListsInTheirOrder) {
  const json::Value data = parse(R"({"UserID":"u3","id":"u4","name":"n3","refresh_token":"r3"})");
  EXPECT_EQ(first_string_field(data, kUserIdKeys), "u3");
  EXPECT_EQ(first_string_field(data, kDisplayNameKeys), "n3");
  EXPECT_EQ(first_string_field(data, kRefreshTokenKeys), "r3");
}

TEST(DescribeDataKeysTest, KeysOrTypeName) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {R"({"userId":"u","token":"t"})", "token,userId"},
      {"{}", ""},
      {"[1]", "array"},
      {"null", "null"},
      {"true", "bool"},
      {"-1.5", "number"},
      {R"("x")", "string"},
  };
  for (const auto& [data, expected] : rows)
    EXPECT_EQ(describe_data_keys(parse(data)), expected) << data;
}

TEST(DebugOptionalTextTest, NoneOrEscapedSome) {
  EXPECT_EQ(debug_optional_text(std::nullopt), "None");
  EXPECT_EQ(debug_optional_text(""), "Some(\"\")");
  EXPECT_EQ(debug_optional_text("say \"no\"\\\n\r\t\x01"), "Some(\"say \\\"no\\\"\\\\\\n\\r\\t\\u{1}\")");
}

}  // namespace
}  // namespace lk::bridge
