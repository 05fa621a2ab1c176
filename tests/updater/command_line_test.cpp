/*
 * Checks how the updater reads its command line: one option through arg_value(), a process id
 * through parse_pid(), the arguments for an elevated copy, and the whole request through
 * read_update_request(). Small helpers turn a Result into one line of text, so a table row states
 * a value or an error in the same way. A request comes either as base64 of a JSON text after
 * --payload or as plain options, and the rows fix which form wins and which fault is reported
 * first.
 */
#include "updater/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_command_line.h"
#include "text/base64.h"
#include "updater/selfrenew_run.h"
#include "updater/update_request.h"

namespace lk::updater {
namespace {

using Arguments = std::vector<std::string>;

// The leading word keeps an accepted value apart from a refusal, even when the value itself reads
// like an error text.
std::string outcome(const Result<std::string>& value) {
  return value ? "value " + *value : "error " + value.error().message();
}

// The argument after the first match is the value, whatever it looks like: "--zip --target" gives
// "--target". The search begins at the very first argument, so a program path equal to the flag
// would count as the flag.
TEST(ArgValueTest, TheFirstMatchingFlagDecides) {
  struct Case {
    const char* name;
    Arguments arguments;
    const char* expected;
  } cases[] = {
      {"value after the flag", {"prog", "--zip", "a.zip"}, "value a.zip"},
      {"another option as value", {"prog", "--zip", "--target"}, "value --target"},
      {"empty value", {"prog", "--zip", ""}, "value "},
      {"later repetition ignored", {"prog", "--zip", "one", "--zip", "two"}, "value one"},
      {"flag last", {"prog", "--zip"}, "error missing value for --zip"},
      {"flag absent", {"prog", "--target", "x"}, "error missing --zip"},
      {"case-sensitive", {"prog", "--ZIP", "x"}, "error missing --zip"},
      {"program path looked at", {"--zip", "first"}, "value first"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(arg_value(c.arguments, "--zip")), c.expected) << c.name;
}

TEST(ParsePidTest, DigitsWithOnePlusUpToTheLargestU32) {
  // 4294967295 is 2^32 - 1; the next number must be refused and not wrap round to 0. The row of
  // twenty nines is past 64 bits as well, which a parser that adds up in a wider type without an
  // overflow check would miss. A minus sign is refused even before zero.
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  } cases[] = {
      {"12", 12u}, {"+12", 12u},
      {"0", 0u},   {"4294967295", 4294967295u},
      {"007", 7u}, {"4294967296", {}},
      {"", {}},    {"+", {}},
      {"-0", {}},  {"12 ", {}},
      {" 12", {}}, {"++12", {}},
      {"1.5", {}}, {"99999999999999999999", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_pid(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ElevatedArgumentsTest, ReachTheElevatedCopyUnchanged) {
  const std::vector<Arguments> starts = {
      {"selfrenew.exe"},
      {"selfrenew.exe", "--payload", "eyJwaWQiOjQyfQ=="},
      // A quoted argument ending in a backslash kept its closing quote
      // only once backslashes before it were doubled.
      {"selfrenew.exe", "--target", "C:\\Program Files\\Emberwake\\", "--pid", "4242"},
      {"selfrenew.exe", "", "say \"hi\"", "a\\\"b", "tab\there", "\xC3\xA9 \xE6\xBC\xA2"},
  };
  for (const Arguments& start : starts) {
    // The program path is dropped and --elevated takes its place. The + 1 below needs at least one
    // argument in each row.
    Arguments expected{"--elevated"};
    expected.insert(expected.end(), start.begin() + 1, start.end());
    EXPECT_EQ(elevated_arguments(start), expected);
    // A Windows process receives its arguments as one string, so the list has to survive being
    // joined and split again, with its spaces, quotes, backslashes and empty arguments.
    EXPECT_EQ(
        platform::split_windows_arguments(platform::join_windows_command_line(elevated_arguments(start))),
        expected);
  }
}

// Writes the standard alphabet with padding, the form the reader insists on: the rows below
// without padding or with a line break are refused.
std::string encoded(std::string_view json) {
  return text::base64_encode(json, text::Base64Alphabet::standard, text::Base64Padding::required);
}

// Leaves sha256 out of the joined text, which is why the digest has a test of its own.
std::string request_outcome(const Arguments& arguments) {
  Result<records::UpdatePayload> payload = read_update_request(arguments);
  if (!payload) return "error " + payload.error().message();
  return payload->zip + "|" + payload->target + "|" + std::to_string(payload->pid) + "|" + payload->restart;
}

TEST(ReadUpdateRequestTest, PayloadTextsAndPlainOptions) {
  const std::string valid = R"({"zip":"C:\\d\\L.zip","target":"C:\\L","pid":42,"restart":"C:\\L\\lk.exe"})";
  // The JSON is 46 bytes, one more than a multiple of three, so its base64 ends in two equals
  // signs that the padding row can cut off. A length divisible by three would leave nothing to
  // cut.
  const std::string unpadded = encoded(R"({"zip":"z","target":"t","pid":1,"restart":"r"})");
  // Columns count from 1 and name the last character read: in ["z","t",-1,"r"] the number fills
  // columns 10 and 11, so the error says 11. Plain options are read as zip, target, pid, restart,
  // and the first fault in that order is reported. A --payload with a bad value is an error, while
  // one with no value after it falls back to the plain options.
  struct Case {
    const char* name;
    Arguments arguments;
    std::string expected;
  } cases[] = {
      {"object", {"p", "--elevated", "--payload", encoded(valid)}, R"(C:\d\L.zip|C:\L|42|C:\L\lk.exe)"},
      {"array form", {"p", "--payload", encoded(R"(["z","t",7,"r"])")}, "z|t|7|r"},
      {"extra keys and white space",
       {"p", "--payload",
        encoded(" \r\n{\"x\":[1,{}],\"zip\":\"z\",\"target\":\"t\",\"pid\":1,\"restart\":\"r\"}\t")},
       "z|t|1|r"},
      {"largest pid", {"p", "--payload", encoded(R"(["z","t",4294967295,"r"])")}, "z|t|4294967295|r"},
      {"pid past u32",
       {"p", "--payload", encoded(R"(["z","t",4294967296,"r"])")},
       "error invalid --payload JSON: invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {"negative pid",
       {"p", "--payload", encoded(R"(["z","t",-1,"r"])")},
       "error invalid --payload JSON: invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {"pid with fraction",
       {"p", "--payload", encoded(R"(["z","t",1.0,"r"])")},
       "error invalid --payload JSON: invalid type: floating point `1.0`, expected u32 at line 1 column 12"},
      {"duplicate zip",
       {"p", "--payload", encoded(R"({"zip":"a","zip":"b"})")},
       "error invalid --payload JSON: duplicate field `zip` at line 1 column 16"},
      {"target and pid missing",
       {"p", "--payload", encoded(R"({"zip":"a","restart":"r"})")},
       "error invalid --payload JSON: missing field `target` at line 1 column 25"},
      {"array of three",
       {"p", "--payload", encoded(R"(["z","t",1])")},
       "error invalid --payload JSON: invalid length 3, expected struct UpdatePayload with 4 elements at "
       "line 1 "
       "column 11"},
      {"not an object",
       {"p", "--payload", encoded("5")},
       "error invalid --payload JSON: invalid type: integer `5`, expected struct UpdatePayload at line 1 "
       "column 1"},
      {"trailing text",
       {"p", "--payload", encoded(R"(["z","t",1,"r"] x)")},
       "error invalid --payload JSON: trailing characters at line 1 column 17"},
      {"padding missing", {"p", "--payload", unpadded.substr(0, unpadded.find('='))}, ""},
      {"line break inside", {"p", "--payload", encoded(valid).insert(8, "\n")}, ""},
      {"bad base64 does not fall back",
       {"p", "--payload", "!!!!", "--zip", "z", "--target", "t", "--pid", "1", "--restart", "r"},
       ""},
      {"payload last falls back",
       {"p", "--zip", "z", "--target", "t", "--pid", "+12", "--restart", "r", "--payload"},
       "z|t|12|r"},
      {"plain options in order", {"p", "--target", "t", "--pid", "1"}, "error missing --zip"},
      {"pid parsed before restart",
       {"p", "--zip", "z", "--target", "t", "--pid", "x"},
       "error invalid --pid"},
      {"restart last",
       {"p", "--zip", "z", "--target", "t", "--pid", "1", "--restart"},
       "error missing value for --restart"},
  };
  for (const Case& c : cases) {
    const std::string got = request_outcome(c.arguments);
    // A row without an expected text stands for a refused encoding; the prefix is checked and the
    // reason after it left open.
    if (c.expected.empty()) {
      EXPECT_TRUE(got.starts_with("error invalid --payload encoding: ")) << c.name << ": " << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.name;
    }
  }
}

// The digest is optional, since the rows above parse without it. Reading does not check its length
// either: "ab12" comes through as it is.
TEST(ReadUpdateRequestTest, TheDigestTravelsInThePayload) {
  Result<records::UpdatePayload> payload = read_update_request(
      {"p", "--payload", encoded(R"({"zip":"z","target":"t","pid":1,"restart":"r","sha256":"ab12"})")});
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->sha256, "ab12");
}

}  // namespace
}  // namespace lk::updater
