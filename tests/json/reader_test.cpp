/*
 * Drives the pull reader step by step, without building a value tree. The object cases go through
 * read_name, and outcome turns its result or error into one comparable string. The calls have a
 * fixed order: open the container, ask for the next key or element, consume one value, and close
 * the container once no more is reported. Skipped values get a looser check than read ones, and
 * the table of cases pins where the two differ.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lk::json {
namespace {

// Reads the string member "name" of a flat object and skips every other
// member, the way a record reader uses the pull reader.
Result<std::string> read_name(std::string_view text) {
  Reader reader(text);
  if (auto opened = reader.begin_object(); !opened) return opened.error();
  std::string name = "(none)";
  while (true) {
    // The answer has two layers: an error when the text is malformed, otherwise an optional key
    // that is empty at the end of the object.
    auto key = reader.next_key();
    if (!key) return key.error();
    if (!*key) break;
    // Decided before the reader moves on, so the key is not needed after the next call.
    const bool wanted = **key == "name";
    if (auto colon = reader.read_colon(); !colon) return colon.error();
    // Either branch consumes one whole value, which leaves the reader at the comma or brace that
    // next_key has to handle. A second `name` member would overwrite the first.
    if (wanted) {
      auto value = reader.read_string();
      if (!value) return value.error();
      name = std::string(*value);
    } else if (auto skipped = reader.skip_value(); !skipped) {
      return skipped.error();
    }
  }
  // end_object takes the closing brace, and finish then accepts nothing but white space. That is
  // why `{"name":"n"} {}` fails at column 14, the second opening brace.
  if (auto closed = reader.end_object(); !closed) return closed.error();
  if (auto finished = reader.finish(); !finished) return finished.error();
  return name;
}

// The prefix keeps an error apart from a name that happens to read the same.
std::string outcome(const Result<std::string>& result) {
  return result ? *result : "error: " + result.error().message();
}

TEST(ReaderTest, SkipsMembersOfAnyKindAndNesting) {
  struct Case {
    const char* name;
    std::string text;
    std::string result;
  };
  // Skipping checks the grammar but converts nothing: 1e999, a lone surrogate and invalid UTF-8
  // pass in a skipped member, while a control character or `1.` still fails. The messages differ
  // from those of parse, which calls `[1,]` a trailing comma. For a wrong type, the column shows
  // whether the value was consumed: 5 and null are read first and end at columns 9 and 12, but an
  // array is refused at column 8, before its bracket.
  const Case cases[] = {
      {"flat", R"({"a":1,"name":"n","b":true})", "n"},
      {"nested skipped", R"({"x":{"y":[1,{"z":null}],"w":"s"},"name":"n"})", "n"},
      {"escaped key", R"({"n\u0061me":"n"})", "n"},
      {"escaped value", R"({"name":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
      {"white space", " { \"name\" : \"n\" } \n", "n"},
      {"skipped string is not checked for UTF-8", "{\"a\":\"\xFF\",\"name\":\"n\"}", "n"},
      {"skipped string keeps a lone surrogate", R"({"a":"\udc00","name":"n"})", "n"},
      {"read string is checked for UTF-8", "{\"name\":\"\xFF\"}",
       "error: invalid unicode code point at line 1 column 11"},
      {"wrong type", R"({"name":5})",
       "error: invalid type: integer `5`, expected a string at line 1 column 9"},
      {"wrong type array", R"({"name":[1]})",
       "error: invalid type: sequence, expected a string at line 1 column 8"},
      {"wrong type null", R"({"name":null})",
       "error: invalid type: null, expected a string at line 1 column 12"},
      {"skipped comma before bracket", R"({"a":[1,],"name":"n"})",
       "error: expected value at line 1 column 9"},
      {"skipped comma before brace", R"({"a":{"b":1,},"name":"n"})",
       "error: key must be a string at line 1 column 13"},
      {"skipped minus at end", R"({"a":-)", "error: invalid number at line 1 column 6"},
      {"skipped point without digits", R"({"a":1.})", "error: invalid number at line 1 column 8"},
      {"skipped huge number reads", R"({"a":1e999,"name":"n"})", "n"},
      {"skipped control character", "{\"a\":\"\x01\"}",
       "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 6"},
      {"not an object", "[]", "error: invalid type: sequence, expected a map at line 1 column 0"},
      {"text after the object", R"({"name":"n"} {})", "error: trailing characters at line 1 column 14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(read_name(c.text)), c.result);
  }
}

TEST(ReaderTest, SkippedValuesObeyTheRecursionLimit) {
  // The enclosing object counts as one level, so 126 arrays reach the limit of 127. With 127
  // arrays the last opening bracket is refused at column 5 + 127 = 132.
  const std::string allowed = "{\"a\":" + std::string(126, '[') + std::string(126, ']') + ",\"name\":\"n\"}";
  EXPECT_EQ(outcome(read_name(allowed)), "n");
  const std::string too_deep = "{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(outcome(read_name(too_deep)), "error: recursion limit exceeded at line 1 column 132");
}

TEST(ReaderTest, ArraysAnswerElementsUntilTheClosingBracket) {
  Reader reader(R"([1, -2, 3.5, "x"] )");
  ASSERT_TRUE(reader.begin_array());
  std::vector<std::string> seen;
  while (true) {
    auto more = reader.next_element();
    ASSERT_TRUE(more);
    if (!*more) break;
    // peek leaves the value in place, so the read call chosen by its kind still finds it whole.
    if (reader.peek() == TokenKind::string) {
      seen.emplace_back(*reader.read_string());
      continue;
    }
    auto number = reader.read_number("a number");
    ASSERT_TRUE(number);
    // Any kind but floating counts as an integer here, so 1 and -2 give the same word whatever
    // their sign.
    seen.push_back(number->kind == Number::Kind::floating ? "float" : "integer");
  }
  ASSERT_TRUE(reader.end_array());
  // The blank after the closing bracket is accepted as trailing white space.
  EXPECT_TRUE(reader.finish());
  EXPECT_EQ(seen, (std::vector<std::string>{"integer", "integer", "float", "x"}));
}

TEST(ReaderTest, EndArrayRefusesLeftOverElements) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[1,2]", "trailing characters at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "trailing characters at line 1 column 4"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reader reader(c.text);
    // One element is taken and the array is then closed early. In `[1,2]` end_array looks past the
    // comma and reports the 2 at column 4; a bracket in that place gives the trailing comma
    // message instead.
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(*reader.next_element());
    ASSERT_TRUE(reader.skip_value());
    auto closed = reader.end_array();
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().message(), c.error);
  }
}

TEST(ReaderTest, PeekTellsTheKindOfTheNextValue) {
  // The first byte after white space decides the kind, so an unfinished `[` is already an array
  // and a minus sign a number. A byte-order mark is not white space and counts as invalid.
  const struct {
    const char* text;
    TokenKind kind;
  } cases[] = {
      {"", TokenKind::end},
      {" null", TokenKind::null},
      {"true", TokenKind::boolean},
      {"false", TokenKind::boolean},
      {"-1", TokenKind::number},
      {"7", TokenKind::number},
      {"\"s\"", TokenKind::string},
      {"[", TokenKind::array},
      {"{", TokenKind::object},
      {"x", TokenKind::invalid},
      {"\xEF\xBB\xBF", TokenKind::invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reader reader(c.text);
    EXPECT_EQ(reader.peek(), c.kind);
  }
}

}  // namespace
}  // namespace lk::json
