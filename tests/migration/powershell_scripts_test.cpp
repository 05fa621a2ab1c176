#include "migration/powershell_scripts.h"
#include "migration/error_box.h"
#include "migration_test_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace lk::migration {
namespace {

// A file that can't be opened gives an empty string, so the comparison in the test fails, not this
// helper.
std::string fixture(const std::string& name) {
  std::ifstream file(std::string(LK_FIXTURES_DIR) + "/migration/" + name, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(MigrationWatcherScript, MatchesTheGoldenScript) {
  EXPECT_EQ(
      migration_watcher_script(
          R"(C:\Users\O'Brien\AppData\Local\Temp\lklauncher-migrate-Xy1\lklauncher-legacy-migrate-status.txt)",
          R"(D:\Games\Ann's Launcher\LKLauncher_review.exe)",
          "C:\\Users\\O'Brien\\AppData\\Local\\Temp\\lklauncher-migrate-Xy1\\"
          "lklauncher-migrate-4242-setup.exe"),
      fixture("watcher_script.ps1"));
}

TEST(MigrationWatcherScript, KeepsEveryPathInsideItsQuotes) {
  const std::string script = migration_watcher_script("a'; Remove-Item C:\\ ;'", "b\u2019c", "d\ne");
  EXPECT_NE(script.find("$statusPath = 'a''; Remove-Item C:\\ ;'''\n"), std::string::npos);
  // PowerShell also takes the curly quote U+2019 as a single quote, so it has to be doubled too.
  EXPECT_NE(script.find("$mainExe = 'b\u2019\u2019c'\n"), std::string::npos);
  EXPECT_NE(script.find("$tempSetup = 'd\ne'\n"), std::string::npos);
}

TEST(MigrationErrorBoxScript, PutsTheMessageInAsBase64SoEachApostropheShowsOnce) {
  EXPECT_EQ(migration_error_box_script("can't open 'C:\\x'\n'@ still the message"),
            "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show("
            "[System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String("
            "'Y2FuJ3Qgb3BlbiAnQzpceCcKJ0Agc3RpbGwgdGhlIG1lc3NhZ2U=')),"
            "[System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String("
            "'TEtMYXVuY2hlciBNaWdyYXRpb24=')),'OK','Error') | Out-Null");
}

// The box shows the message as it is: each apostrophe once.
TEST(MigrationErrorBox, ShowsEachApostropheOnce) {
  testing::MigrationTestHome home;
  show_migration_error_box("can't open 'C:\\x'");
  EXPECT_EQ(home.boxes(), std::vector<std::string>{testing::migration_box_line("can't open 'C:\\\\x'")});
}

}  // namespace
}  // namespace lk::migration
