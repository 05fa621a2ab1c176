/*
 * Runs names_same_folder over one table of path pairs with an expected answer per system; the
 * build picks the column. Windows ignores case and the kind of slash, while Linux treats a
 * backslash as an ordinary character, so "/games/Ember\" is another folder there.
 */
#include "platform/folder_names.h"

#include <gtest/gtest.h>

namespace lk::platform {
namespace {

struct FolderPair {
  const char* a;
  const char* b;
  bool same_on_windows;
  bool same_on_linux;
};

TEST(FolderNamesTest, SameFolderAsTheSystemComparesPaths) {
  // Doubled spaces must count: "Ember  Wake" and "Ember Wake" differ on both systems. A trailing
  // separator is ignored, except that "C:\" isn't "C:", as the bare drive doesn't name its root.
  const FolderPair pairs[] = {
      {"C:\\Games\\Ember  Wake", "C:\\Games\\Ember  Wake", true, true},
      {"C:\\Games\\Ember  Wake", "c:\\games\\EMBER  WAKE", true, false},
      {"C:\\Games\\Ember  Wake", "C:/Games/Ember  Wake/", true, false},
      {"C:\\Games\\Ember  Wake\\", "C:\\Games\\Ember  Wake", true, false},
      {"C:\\Games\\Ember  Wake", "C:\\Games\\Ember Wake", false, false},
      {"C:\\Spiele\\Ärger", "c:\\spiele\\äRGER", true, false},
      {"\\\\server\\share\\Emberwake", "//SERVER/share/emberwake/", true, false},
      {"C:\\", "C:", false, false},
      {"/games/Ember  Wake", "/games/Ember  Wake/", true, true},
      {"/games/Ember  Wake", "/games/ember  wake", true, false},
      {"/games/Ember\\", "/games/Ember", true, false},
  };
  for (const FolderPair& pair : pairs) {
#ifdef _WIN32
    EXPECT_EQ(names_same_folder(pair.a, pair.b), pair.same_on_windows) << pair.a << " | " << pair.b;
#else
    EXPECT_EQ(names_same_folder(pair.a, pair.b), pair.same_on_linux) << pair.a << " | " << pair.b;
#endif
  }
}

}  // namespace
}  // namespace lk::platform
