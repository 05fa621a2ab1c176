/*
 * Checks that text meant for a single-quoted PowerShell string gets each character that could end
 * the string doubled, and that all other text passes unchanged.
 */
#include "platform/powershell_quotes.h"

#include <gtest/gtest.h>

namespace lk::platform {
namespace {

struct QuoteCase {
  const char* text;
  const char* expected;
};

class DoubleSingleQuotes : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(DoubleSingleQuotes, DoublesEveryCharacterThatPowerShellReadsAsAQuote) {
  EXPECT_EQ(double_single_quotes(GetParam().text), GetParam().expected);
}

// Each curly quote is three bytes of UTF-8, so doubling U+2018 turns E2 80 98 into six bytes. The
// last row holds only the first two of those bytes: a cut-off sequence must come out as it went
// in, without a read past its end.
INSTANTIATE_TEST_SUITE_P(Texts, DoubleSingleQuotes,
                         ::testing::Values(QuoteCase{"", ""},
                                           QuoteCase{"C:\\Users\\Ann\\", "C:\\Users\\Ann\\"},
                                           QuoteCase{"O'Brien's", "O''Brien''s"}, QuoteCase{"''", "''''"},
                                           // U+2018, U+2019, U+201A, U+201B end a quoted text too.
                                           QuoteCase{"\u2018a\u2019b\u201Ac\u201B",
                                                     "\u2018\u2018a\u2019\u2019b\u201A\u201Ac\u201B\u201B"},
                                           // U+201C is a double quote: left alone.
                                           QuoteCase{"\u201Cx\u201D", "\u201Cx\u201D"},
                                           QuoteCase{"\xE2\x80", "\xE2\x80"}));

}  // namespace
}  // namespace lk::platform
