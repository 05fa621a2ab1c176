// Known folders, the temp folder, the program's own path and disk space.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/disk_space.h"
#include "platform/environment.h"
#include "platform/known_folders.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

// Local and LocalLow must be siblings, while Roaming only has to differ from Local, so the test
// fixes the layout without naming a user's profile.
TEST(KnownFolderTest, EachFolderIsAbsoluteAndTheyDiffer) {
  const fs::path profile = known_folder(KnownFolder::Profile).value();
  const fs::path roaming = known_folder(KnownFolder::RoamingAppData).value();
  const fs::path local = known_folder(KnownFolder::LocalAppData).value();
  const fs::path local_low = known_folder(KnownFolder::LocalLow).value();
  for (const fs::path& folder : {profile, roaming, local, local_low}) {
    EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_TRUE(folder.has_root_name()) << folder;
  }
  EXPECT_EQ(local_low.filename(), "LocalLow");
  EXPECT_EQ(roaming.filename(), "Roaming");
  EXPECT_NE(roaming, local);
  EXPECT_EQ(local.parent_path(), local_low.parent_path());
}

// A test's home names the folders in the development build's variables;
// the system's folders come back once a variable is gone.
TEST(KnownFolderTest, ATestHomeNamesEachFolder) {
  for (const KnownFolder folder : {KnownFolder::Profile, KnownFolder::RoamingAppData,
                                   KnownFolder::LocalAppData, KnownFolder::LocalLow}) {
    const std::string variable(known_folder_variable_for_testing(folder));
    // Taken before the variable is set, so that the last check can show the override leaves
    // nothing behind, such as a remembered path.
    const fs::path system = known_folder(folder).value();
    // The value is given as UTF-8 bytes and the expected path as wide characters, so a conversion
    // through the system's code page would fail the comparison. The folder need not exist.
    ASSERT_TRUE(set_environment(variable, "C:\\home\\\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(known_folder(folder).value(), fs::path(L"C:\\home\\\u00e9t\u00e9")) << variable;
    ASSERT_TRUE(unset_environment(variable));
    EXPECT_EQ(known_folder(folder).value(), system) << variable;
  }
}

TEST(TempFolderTest, IsTheSystemsTempFolderWithoutItsClosingBackslash) {
  // GetTempPathW can return up to MAX_PATH + 1 characters, and the length it gives leaves out the
  // terminating NUL.
  wchar_t expected[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, expected);
  ASSERT_GT(length, 0U);
  const fs::path folder = temp_folder();
  EXPECT_NE(folder.native().back(), L'\\');
  EXPECT_EQ(folder / "", fs::path(std::wstring(expected, length))) << folder;
}

TEST(ProgramPathTest, NamesThisTestProgram) {
  const fs::path program = current_program_path().value();
  // Tied to the name of the test binary; renaming that target means changing this line.
  EXPECT_EQ(program.filename(), "platform_tests.exe");
  EXPECT_EQ(current_program_folder().value(), program.parent_path());
  EXPECT_TRUE(fs::exists(program));
}

TEST(DiskSpaceTest, AnswersForTheVolumeOfTheNearestExistingFolder) {
  lk::test::TempDir temp;
  // Asked for the folder that exists, as the later paths do not: the answer for "not/made/yet"
  // must come from climbing back to this folder.
  const fs::space_info expected = fs::space(temp.path());
  for (const fs::path& path :
       {temp.path(), temp.path() / "not" / "made" / "yet", temp.path() / "file-to-be.zip"}) {
    const Result<DiskSpace> space = disk_space(path);
    ASSERT_TRUE(space) << path;
    // Only the total is compared exactly. Free space can change between the two queries, so it is
    // checked just for being above zero and within the total.
    EXPECT_EQ(space->total_bytes, expected.capacity) << path;
    EXPECT_GT(space->free_bytes, 0U) << path;
    EXPECT_LE(space->free_bytes, space->total_bytes) << path;
  }
}

TEST(KnownFolderTest, TheDefaultSystemDriveIsTheCurrentFoldersRoot) {
  lk::test::TempDir temp;
  const fs::path before = fs::current_path();
  fs::current_path(temp.path());
  const Result<std::string> drive = default_system_drive();
  fs::current_path(before);
  ASSERT_TRUE(drive) << drive.error().message();
  const std::wstring folder = temp.path().native();
  EXPECT_EQ(*drive, std::string(1, static_cast<char>(folder[0])) + ":\\");
}

}  // namespace
}  // namespace lk::platform
