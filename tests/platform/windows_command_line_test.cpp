/*
 * Checks the quoting of single arguments, the joining of argument lists and the splitting of
 * command lines against each other. Each quoting row is used in both directions, and whole lists
 * must survive joining and splitting unchanged. A last table feeds the splitter lines that the
 * quoting here would not write itself.
 */
#include "platform/windows_command_line.h"

#include <ostream>

#include <gtest/gtest.h>

namespace lk::platform {
namespace {

// The quoted text is both the expected result of quoting and the input for splitting, so one row
// checks both functions.
struct QuoteCase {
  const char* argument;
  const char* quoted;
};

// Names the row in test names and failure messages.
void PrintTo(const QuoteCase& row, std::ostream* out) {
  *out << '"' << row.argument << '"';
}

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, QuotesByTheStandardRulesAndSplitsBack) {
  const QuoteCase& row = GetParam();
  EXPECT_EQ(quote_windows_argument(row.argument), row.quoted);
  // The expected list has exactly one element, so the empty argument must come back as one empty
  // string and not as no argument.
  EXPECT_EQ(split_windows_arguments(row.quoted), std::vector<std::string>{row.argument});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTest,
    ::testing::Values(QuoteCase{"plain", "plain"}, QuoteCase{"", "\"\""},
                      QuoteCase{"two words", "\"two words\""}, QuoteCase{"tab\there", "\"tab\there\""},
                      QuoteCase{"C:\\Program Files\\Game\\", "\"C:\\Program Files\\Game\\\\\""},
                      // Backslashes not followed by a quote stay single, also outside quotes.
                      QuoteCase{"C:\\Games\\uninstall.exe", "C:\\Games\\uninstall.exe"},
                      QuoteCase{"say \"hi\"", "\"say \\\"hi\\\"\""}, QuoteCase{"a\\\"b", "\"a\\\\\\\"b\""},
                      QuoteCase{"\\\\", "\\\\"}, QuoteCase{"\"", "\"\\\"\""},
                      QuoteCase{"end\\\\ x\\", "\"end\\\\ x\\\\\""},
                      QuoteCase{"--payload=eyJ6aXAiOi", "--payload=eyJ6aXAiOi"}));

TEST(CommandLineTest, JoinedArgumentsSplitBackUnchanged) {
  // The empty list must join to a line that splits into nothing, while an empty argument inside a
  // list must keep its place.
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"--elevated", "--payload", "abc=="},
      {"", "a b", "\"", "\\", "x\\\"", "trailing\\"},
      {"/FI", "IMAGENAME eq Emberwake.exe", "/FO", "CSV", "/NH"},
  };
  for (const auto& arguments : lists) {
    EXPECT_EQ(split_windows_arguments(join_windows_command_line(arguments)), arguments);
  }
}

TEST(CommandLineTest, SplitsTheWaysOtherProgramsWriteCommandLines) {
  struct Row {
    const char* line;
    std::vector<std::string> arguments;
  };
  // Quotes may open and close inside an argument, so "a b"c is the single argument a bc. Two
  // backslashes before a quote give one backslash and the quote still opens, an open quote runs to
  // the end of the line, and a doubled quote inside quotes stands for one quote character.
  const Row rows[] = {
      {"  a   b\t c  ", {"a", "b", "c"}},
      {"\"a b\"c d", {"a bc", "d"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"\"unterminated quote", {"unterminated quote"}},
      {"\"in \"\"double\"\" quotes\"", {"in \"double\" quotes"}},
      {"\"\" \"\"", {"", ""}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(split_windows_arguments(row.line), row.arguments) << row.line;
}

}  // namespace
}  // namespace lk::platform
