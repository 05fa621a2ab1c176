/*
 * Checks how the sign-in provider is read from JSON, first from a parsed value and then as a
 * member of a record read from text. Both routes accept the variant's name or an object with that
 * name as its single key, and the text route adds a position to the error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/reader.h"
#include "records/json_form.h"
#include "records/sign_in.h"

namespace lk::records {
namespace {

// Gives three kinds of outcome as one string: text that is not JSON, a reader's error, or the
// provider written back, where null stands for no provider.
std::string provider_outcome(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "not JSON";
  auto provider = auth_provider_from_value(*value);
  if (!provider) return "error: " + provider.error().message();
  return serialize_auth_provider_field(*provider);
}

// Names are matched with their letter case. In the object form the key is the name and its content
// must be null, so {"quenby":1} fails on the 1, and zero or two keys fail before any name is
// looked at.
TEST(EnumerationTest, ProviderFormsOfAParsedValue) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"("quenby")", R"("quenby")"},
      {R"("larkmoor")", R"("larkmoor")"},
      {"null", "null"},
      {R"("Quenby")", "error: unknown variant `Quenby`, expected `quenby` or `larkmoor`"},
      {R"("")", "error: unknown variant ``, expected `quenby` or `larkmoor`"},
      {R"({"quenby":null})", R"("quenby")"},
      {R"({"quenby":1})", "error: invalid type: integer `1`, expected unit"},
      {R"({"Quenby":null})", "error: unknown variant `Quenby`, expected `quenby` or `larkmoor`"},
      {"{}", "error: invalid value: map, expected map with a single key"},
      {R"({"quenby":null,"larkmoor":null})", "error: invalid value: map, expected map with a single key"},
      {"5", "error: invalid type: integer `5`, expected string or map"},
      {"[]", "error: invalid type: sequence, expected string or map"},
      {"true", "error: invalid type: boolean `true`, expected string or map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(provider_outcome(c.text), c.expected);
  }
}

TEST(EnumerationTest, EnumerationInsideATextIsReadLikeAValue) {
  auto session = from_json_text<WebTokenLoginRequest>(R"({"code":"c","isTest":false,"provider":"x"})");
  ASSERT_FALSE(session);
  // Column 41 is the closing quote of "x".
  EXPECT_EQ(session.error().message(),
            "unknown variant `x`, expected `quenby` or `larkmoor` at line 1 column 41");
  auto read =
      from_json_text<WebTokenLoginRequest>(R"({"code":"c","isTest":true,"provider":{"larkmoor":null}})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->provider, AuthProvider::larkmoor);
}

}  // namespace
}  // namespace lk::records
