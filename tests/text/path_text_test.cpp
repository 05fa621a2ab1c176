/*
 * Checks the conversions between UTF-8 text and filesystem paths. A table of names runs in both
 * directions, with UTF-16 as an independent witness of what the path holds. Plain tests then cover
 * splitting into parent and file name, and input that is not valid Unicode, where Windows and
 * Linux expect different results.
 */
#include "text/path_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace lk::text {
namespace {

namespace fs = std::filesystem;

struct PathTextCase {
  const char* name;
  std::string_view utf8;
  // The same name as UTF-16, which the path holds natively on Windows.
  std::u16string_view utf16;
};

class PathTextTest : public ::testing::TestWithParam<PathTextCase> {};

TEST_P(PathTextTest, TextBecomesThePathItNames) {
  EXPECT_EQ(utf8_to_path(GetParam().utf8).u16string(), GetParam().utf16);
}

TEST_P(PathTextTest, PathBecomesItsTextUnchanged) {
  // Built from UTF-16 rather than with utf8_to_path, so that an error in that function cannot hide
  // one in the other direction.
  const fs::path path(std::u16string(GetParam().utf16));
  EXPECT_EQ(path_to_utf8(path), GetParam().utf8);
  // The exact form can be empty, as the not-Unicode test below shows; comparing with a string also
  // demands that there is a value.
  EXPECT_EQ(path_to_exact_utf8(path), std::string(GetParam().utf8));
  EXPECT_EQ(path_to_utf8(utf8_to_path(GetParam().utf8)), GetParam().utf8);
}

// The emoji needs two UTF-16 units, D83D DD25, on Windows; the trailing slash in the last case
// must survive as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathTextTest,
    ::testing::Values(PathTextCase{"empty", "", u""},
                      PathTextCase{"ascii", "games/Emberwake", u"games/Emberwake"},
                      PathTextCase{"e-acute", "\xC3\x89mberwake", u"\u00C9mberwake"},
                      PathTextCase{"check mark and space", "Emberwake \xE2\x9C\x93", u"Emberwake \u2713"},
                      PathTextCase{"kanji", "\xE6\xBC\xA2\xE5\xAD\x97", u"\u6F22\u5B57"},
                      PathTextCase{"cyrillic user", "C:/Users/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",
                                   u"C:/Users/\u0418\u0432\u0430\u043D"},
                      PathTextCase{"emoji beyond the BMP", "\xF0\x9F\x94\xA5.log", u"\U0001F525.log"},
                      PathTextCase{"separators", "a/\xC3\xA9/b/", u"a/\u00E9/b/"}),
    [](const auto& param_info) {
      // GoogleTest accepts only letters, digits and underscores here, so "e-acute" becomes
      // "e_acute". Names must stay distinct after this. The cast matters because isalnum is
      // undefined for negative values.
      std::string name = param_info.param.name;
      for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

struct PathPartsCase {
  std::string_view text;
  std::string_view parent;
  std::string_view file_name;
  std::string_view generic;
};

// The instantiated cases above register as "Cases/PathTextTest", so these plain tests share the
// name without clashing.
TEST(PathTextTest, NamesSplitAtTheSystemsSeparatorsAndKeepTheirText) {
  // A backslash separates only on Windows, where the generic form turns it into a slash. Elsewhere
  // it is an ordinary character, so "a\é" is one file name with an empty parent.
  const PathPartsCase cases[] = {
      {"\xC3\x89mberwake \xE2\x9C\x93/\xE6\xBC\xA2\xE5\xAD\x97.json", "\xC3\x89mberwake \xE2\x9C\x93",
       "\xE6\xBC\xA2\xE5\xAD\x97.json", "\xC3\x89mberwake \xE2\x9C\x93/\xE6\xBC\xA2\xE5\xAD\x97.json"},
      {"/home/\xD0\x98/\xF0\x9F\x94\xA5", "/home/\xD0\x98", "\xF0\x9F\x94\xA5",
       "/home/\xD0\x98/\xF0\x9F\x94\xA5"},
#ifdef _WIN32
      {"C:\\Users\\\xD0\x98\\\xC3\xA9.txt", "C:\\Users\\\xD0\x98", "\xC3\xA9.txt",
       "C:/Users/\xD0\x98/\xC3\xA9.txt"},
#else
      {"a\\\xC3\xA9", "", "a\\\xC3\xA9", "a\\\xC3\xA9"},
#endif
  };
  for (const PathPartsCase& entry : cases) {
    const fs::path path = utf8_to_path(entry.text);
    EXPECT_EQ(path_to_utf8(path.parent_path()), entry.parent) << entry.text;
    EXPECT_EQ(path_to_utf8(path.filename()), entry.file_name) << entry.text;
    EXPECT_EQ(generic_path_to_utf8(path), entry.generic) << entry.text;
  }
}

// What each system can hold in a path that is not Unicode: an unpaired
// surrogate on Windows, bytes that are not UTF-8 on Linux.
TEST(PathTextTest, PathThatIsNotUnicodeGivesReadableTextButNoExactText) {
#ifdef _WIN32
  // A high surrogate followed by 'b' instead of a low one has no UTF-8 form; the readable text
  // holds U+FFFD (EF BF BD) in its place.
  const fs::path path(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'});
  // The literal is split because a hex escape takes every hex digit after it, and 'b' is one.
  EXPECT_EQ(path_to_utf8(path),
            "a\xEF\xBF\xBD"
            "b");
#else
  // E9 opens a three-byte sequence that does not follow; Linux paths are plain bytes, so it comes
  // back unchanged.
  const fs::path path(std::string("caf\xE9"));
  EXPECT_EQ(path_to_utf8(path), "caf\xE9");
#endif
  EXPECT_EQ(path_to_exact_utf8(path), std::nullopt);
}

TEST(PathTextTest, InvalidUtf8TextStillNamesAPath) {
#ifdef _WIN32
  // Windows must convert to UTF-16, so the bad byte is replaced and the original cannot be
  // recovered; on Linux the path keeps the byte itself.
  EXPECT_EQ(path_to_utf8(utf8_to_path("caf\xE9")), "caf\xEF\xBF\xBD");
#else
  EXPECT_EQ(utf8_to_path("caf\xE9").native(), "caf\xE9");
#endif
}

}  // namespace
}  // namespace lk::text
