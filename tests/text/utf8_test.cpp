/*
 * Checks is_valid_utf8 against a table of byte strings, each marked as well formed or not. The
 * invalid rows cover the separate ways a sequence can fail: stray, cut short, overlong, surrogate,
 * out of range and wrong continuation.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

struct Utf8Case {
  const char* name;
  // A view made from a bare literal ends at the first NUL, so the "embedded nul" case passes its
  // length of 3.
  std::string_view bytes;
  bool valid;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, TellsWellFormedText) {
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid) << GetParam().name;
}

// Some rows sit on either side of a limit: F4 8F BF BF is U+10FFFF, and F4 90 80 80 is U+110000,
// one too far. C0 AF and E0 80 AF both spell the slash 2F in more bytes than it needs.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Test,
                         ::testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ascii", "live", true},
                                           Utf8Case{"hangul", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", true},
                                           Utf8Case{"four-byte emoji", "\xF0\x9F\x98\x80", true},
                                           Utf8Case{"highest code point", "\xF4\x8F\xBF\xBF", true},
                                           Utf8Case{"embedded nul", std::string_view("a\0b", 3), true},
                                           Utf8Case{"lone continuation", "\x80", false},
                                           Utf8Case{"latin-1 e-acute", "caf\xE9", false},
                                           Utf8Case{"truncated sequence", "\xE2\x82", false},
                                           Utf8Case{"overlong slash", "\xC0\xAF", false},
                                           Utf8Case{"overlong three-byte", "\xE0\x80\xAF", false},
                                           Utf8Case{"surrogate half", "\xED\xA0\x80", false},
                                           Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", false},
                                           Utf8Case{"bad second byte", "\xE2\x28\xA1", false}),
                         [](const auto& param_info) {
                           // GoogleTest allows only letters, digits and underscores in a name:
                           // "above U+10FFFF" becomes "above_U_10FFFF".
                           std::string name = param_info.param.name;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace lk
