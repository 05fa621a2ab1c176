/*
 * Checks the conversion from code page 437 to UTF-8: bytes below 0x80 must come back unchanged,
 * and the upper half must equal what the system's iconv makes of the same bytes.
 */
#include "archive/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace lk::archive {
namespace {

TEST(Cp437, AsciiStaysAsItIs) {
  std::string ascii;
  for (int c = 0; c < 0x80; ++c)
    ascii += static_cast<char>(c);
  EXPECT_EQ(cp437_to_utf8(ascii), ascii);
}

// The whole upper half against the system's own converter.
TEST(Cp437, UpperHalfMatchesIconv) {
  if (std::system("command -v iconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "iconv is not installed";
  test::TempFolder folder;
  std::string upper;
  for (int c = 0x80; c < 0x100; ++c)
    upper += static_cast<char>(c);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before iconv reads it.
  std::ofstream(folder / "in", std::ios::binary) << upper;
  std::string command =
      "iconv -f CP437 -t UTF-8 '" + (folder / "in").string() + "' > '" + (folder / "out").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(folder / "out", std::ios::binary);
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(cp437_to_utf8(upper), expected);
}

}  // namespace
}  // namespace lk::archive
