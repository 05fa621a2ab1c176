// Folder texts compared as the system compares paths.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"

namespace lk::platform {
namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

struct FolderCase {
  std::string a;
  std::string b;
  bool same_on_windows;
  bool same_on_linux;
};

TEST(SameFolderNameTest, ComparesAsTheSystemDoes) {
  const FolderCase cases[] = {
      {"C:\\Games\\Emberwake", "C:\\Games\\Emberwake", true, true},
      {"C:\\Games\\Emberwake\\", "C:\\Games\\Emberwake", true, false},
      {"/games/emberwake/", "/games/emberwake", true, true},
      {"C:\\Games\\Emberwake", "c:\\games\\EMBERWAKE", true, false},
      {"C:\\Spiele\\Spa\xC3\x9F \xC3\x89mber", "C:\\SPIELE\\SPA\xC3\x9F \xC3\xA9MBER", true, false},
      {"C:/Games/Emberwake", "C:\\Games\\Emberwake\\", true, false},
      {"C:\\Games  Two\\Emberwake", "C:\\Games Two\\Emberwake", false, false},
      {"C:\\Games\\Emberwake", "C:\\Games\\Emberwak", false, false},
      {"/", "/", true, true},
  };
  for (const FolderCase& c : cases) {
    EXPECT_EQ(same_folder_name(c.a, c.b), kWindows ? c.same_on_windows : c.same_on_linux)
        << c.a << " | " << c.b;
    EXPECT_EQ(same_folder_name(c.b, c.a), same_folder_name(c.a, c.b)) << c.a << " | " << c.b;
  }
}

}  // namespace
}  // namespace lk::platform
