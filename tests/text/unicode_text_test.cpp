/*
 * Checks trimming, case mapping and UTF-8 repair on text beyond ASCII. Trimming runs from a table;
 * the other tests compare literals directly. Several inputs hold an invalid byte, to pin down that
 * trimming and case mapping pass it through while to_valid_utf8 replaces it.
 */
#include "text/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lk::text {
namespace {

struct TrimCase {
  std::string input;
  std::string expected;
};

class TrimTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_unicode(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimTest,
                         testing::Values(TrimCase{"  quenby \n", "quenby"}, TrimCase{"\t\r\n", ""},
                                         TrimCase{"", ""},
                                         // no-break space, ideographic space, next line
                                         TrimCase{"\u00a0a b\u3000", "a b"}, TrimCase{"\u0085x\u2029", "x"},
                                         // zero-width space is not white space
                                         TrimCase{"\u200bx", "\u200bx"},
                                         // an invalid byte at the edge stays
                                         TrimCase{" \xff ", "\xff"}));

TEST(CaseTest, AsciiFoldingLeavesOtherLettersAlone) {
  // É is stored as two bytes above 0x7F, and ASCII folding must leave both as they are.
  EXPECT_EQ(ascii_lower("QUENBY \u00c9"), "quenby \u00c9");
  EXPECT_EQ(ascii_upper("review \u00e9"), "REVIEW \u00e9");
}

TEST(CaseTest, UnicodeFoldingMapsEveryLetter) {
  EXPECT_EQ(unicode_lower("EMBERWAKE \u00c9\u0394"), "emberwake \u00e9\u03b4");
  EXPECT_EQ(unicode_upper("review \u00e9\u03b4"), "REVIEW \u00c9\u0394");
  // The invalid byte stays, and the letter after it is still mapped.
  EXPECT_EQ(unicode_lower("A\xffZ"), "a\xffz");
}

TEST(Utf8Test, InvalidSequencesAreReplaced) {
  // Split so that the hex escape does not take the 'b' as another digit.
  EXPECT_EQ(to_valid_utf8("a\xff"
                          "b"),
            "a\uFFFDb");
  // ED may only be followed by 80 to 9F, so ED fails alone, and A0 and 80 are then stray
  // continuation bytes: three replacements, not one.
  EXPECT_EQ(to_valid_utf8("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");  // a surrogate
  EXPECT_EQ(to_valid_utf8("\u00e9"), "\u00e9");
  EXPECT_TRUE(is_valid_utf8("\u00e9\U0001F600"));
  EXPECT_FALSE(is_valid_utf8("\xc0\x80"));  // overlong
}

}  // namespace
}  // namespace lk::text
