/*
 * Checks how a listed path turns into a download address: listed_path_components refuses the path
 * or splits it into components, which listed_file_address then joins onto a base address.
 */
#include "patch/update/listed_path.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

TEST(ListedPathTest, RefusesPathsThatCouldLeaveTheGameFolder) {
  // The last entry gives its length of 8, since a view made from the literal alone would end at
  // the NUL byte.
  const std::string_view refused[] = {"",          "/etc/passwd", "\\\\server\\share\\x",
                                      "C:\\x",     "C:x",         "a:b",
                                      "../x",      "a/../../x",   "a\\..\\x",
                                      "sub/NUL",   "con.txt",     "dir/",
                                      "trailing.", "tab\tname",   std::string_view("nul\0byte", 8)};
  for (std::string_view path : refused) {
    EXPECT_FALSE(listed_path_components(path)) << path;
  }
}

TEST(ListedPathTest, AddressEncodesEveryComponentAsOneSegment) {
  struct Case {
    std::string_view listed;
    std::string address;
  };
  // "a b/c#d?e%f" splits at the slash alone, so "#", "?" and "%" stay data and come out as %23,
  // %3F and %25.
  const Case cases[] = {
      {"Data/file.bin", "https://cdn/v/1.0/Data/file.bin"},
      {"Data\\sub\\file.bin", "https://cdn/v/1.0/Data/sub/file.bin"},
      {"a b/c#d?e%f", "https://cdn/v/1.0/a%20b/c%23d%3Fe%25f"},
      {"./x", "https://cdn/v/1.0/x"},
  };
  for (const Case& c : cases) {
    Result<std::vector<std::string>> components = listed_path_components(c.listed);
    ASSERT_TRUE(components) << c.listed;
    EXPECT_EQ(listed_file_address("https://cdn/v/1.0", *components), c.address);
  }
}

}  // namespace
}  // namespace lk
