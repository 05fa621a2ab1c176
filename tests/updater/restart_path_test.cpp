/*
 * Checks the function that decides whether the restart program lies below the update's target
 * folder and, if so, gives the remaining components of its path. It works on the path texts, so
 * the folders named here need not exist.
 */
#include "updater/restart_path.h"

#include <gtest/gtest.h>

namespace lk::updater {
namespace {

// The drive letter ignores case, folder names do not. Doubled separators and single dots are
// dropped, so C:/Games//Launcher/./bin\app.exe leaves bin/app.exe, but a .. refuses the path even
// where it would lead back inside. Comparing whole components keeps Launcher2 from matching
// Launcher.
TEST(RestartBelowTargetTest, ComparesWindowsPathTextsComponentByComponent) {
  struct Case {
    const char* restart;
    const char* below;  // the components joined by "/", or nullptr when outside
  } cases[] = {
      {R"(C:\Games\Launcher\app.exe)", "app.exe"},
      {R"(c:\Games\Launcher\app.exe)", "app.exe"},
      {R"(C:\games\Launcher\app.exe)", nullptr},
      {R"(C:\Games\Launcher2\app.exe)", nullptr},
      {R"(C:\Games\Launcher)", nullptr},
      {R"(C:\Games\Launcher\)", nullptr},
      {R"(C:/Games//Launcher/./bin\app.exe)", "bin/app.exe"},
      {R"(C:\Games\Launcher\..\Launcher\app.exe)", nullptr},
      {R"(C:\Games\Launcher\bin\..\app.exe)", nullptr},
      {R"(D:\Games\Launcher\app.exe)", nullptr},
      {R"(Games\Launcher\app.exe)", nullptr},
      {R"(C:\Games\LAUNCHER\app.exe)", nullptr},
  };
  for (const auto& c : cases) {
    const auto below = restart_below_target(R"(C:\Games\Launcher)", c.restart);
    std::string joined;
    if (below) {
      for (const std::string& component : *below)
        joined += (joined.empty() ? "" : "/") + component;
    }
    if (c.below) {
      EXPECT_EQ(joined, c.below) << c.restart;
    } else {
      EXPECT_FALSE(below) << c.restart << " gave " << joined;
    }
  }
}

TEST(RestartBelowTargetTest, PosixPathsAndUncNames) {
  EXPECT_TRUE(restart_below_target("/opt/lk/", "/opt/lk/lklauncher"));
  EXPECT_FALSE(restart_below_target("/opt/lk", "opt/lk/lklauncher"));
  EXPECT_FALSE(restart_below_target("/opt/lk", "/opt/lkx/lklauncher"));
  EXPECT_TRUE(restart_below_target(R"(\\server\share\L)", R"(\\server\share\L\lk.exe)"));
  // An empty target must not act as the root, or this absolute path would count as inside.
  EXPECT_FALSE(restart_below_target("", "/lklauncher"));
}

}  // namespace
}  // namespace lk::updater
