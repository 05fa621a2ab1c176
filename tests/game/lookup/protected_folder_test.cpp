/*
 * Pins down when reason_to_protect_folder gives a reason and when it gives none, and how
 * path_lies_within compares two paths. The fixture points the home, data, temp and known-folder
 * variables into one temp folder, so the expected answers are built from paths the test chose
 * itself. Its SetUp has to finish before the first query, since the folders to refuse come from
 * those variables. The path_lies_within cases are literal paths and need no fixture.
 */
#include "game/lookup/protected_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/known_folders.h"
#include "platform/scoped_environment.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// The user's folders all lie in a temp folder of the test's own; nothing is
// created or removed anywhere else.
class ProtectedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home() / "Games");
    environment.set("HOME", home().string());
    environment.set("XDG_DATA_HOME", (home() / ".local" / "share").string());
    environment.set("TMPDIR", (home() / "tmp").string());
    // Windows takes its temp folder from TMP and, in development builds, its
    // known folders from these variables.
    environment.set("TMP", (home() / "tmp").string());
    using platform::KnownFolder;
    // RoamingAppData gets the same path as XDG_DATA_HOME, so one row of the table below covers
    // both hosts. LocalLow lies under AppData, which makes AppData a refused parent.
    for (const auto& [folder, path] : {std::pair{KnownFolder::Profile, home()},
                                       std::pair{KnownFolder::RoamingAppData, home() / ".local" / "share"},
                                       std::pair{KnownFolder::LocalAppData, home() / "AppData" / "Local"},
                                       std::pair{KnownFolder::LocalLow, home() / "AppData" / "LocalLow"}})
      environment.set(std::string(platform::known_folder_variable_for_testing(folder)), path.string());
  }
  fs::path home() const { return root.path() / "home"; }

  // Declared before environment and so destroyed after it: the folder outlives the object that
  // handles the variables pointing into it.
  test::TempDir root;
  lk::testing::ScopedEnvironment environment;
};

TEST_F(ProtectedFolderTest, RefusesRootsRelativePathsAndKnownFoldersWithTheirParents) {
  struct Case {
    std::string name;
    std::string folder;
  };
  const std::vector<Case> refused = {
      {"the root", "/"},
      {"the root twice", "//"},
      {"a drive root", "C:\\"},
      {"a drive root, other slash", "c:/"},
      {"a bare drive", "D:"},
      {"a share root", "\\\\server\\share"},
      {"a share root with a separator", "\\\\server\\share\\"},
      {"the working folder", "."},
      {"a relative path", "Games/Emberwake"},
      {"the empty path", ""},
      {"the profile", home().string()},
      {"the profile with a trailing separator", home().string() + "/"},
      {"the profile's parent", root.path().string()},
      {"the profile by way of ..", (home() / "Games" / "..").string()},
      {"roaming application data", (home() / ".local" / "share").string()},
      {"a parent of roaming application data", (home() / ".local").string()},
      {"LocalLow", (home() / "AppData" / "LocalLow").string()},
      {"a parent of LocalLow", (home() / "AppData").string()},
      {"the temp folder", (home() / "tmp").string()},
  };
  // The rows carry no host condition: the drive and share forms must be refused on Linux too, and
  // the slash forms on Windows.
  for (const Case& c : refused) {
    EXPECT_NE(reason_to_protect_folder(c.folder), std::nullopt) << c.name << ": " << c.folder;
  }
  // Lying inside the profile or LocalLow is no reason for refusal; only those folders and their
  // parents are refused. The test creates none of these three paths, so the answer must not depend
  // on the folder existing.
  for (const fs::path& allowed : {home() / "Games" / "Emberwake", home() / "AppData" / "LocalLow" / "x",
                                  root.path() / "elsewhere" / "Emberwake"}) {
    EXPECT_EQ(reason_to_protect_folder(allowed), std::nullopt) << allowed;
  }
}

TEST(PathLiesWithinTest, ComparesComponentsAsWritten) {
  struct Case {
    const char* inner;
    const char* outer;
    bool within;
  };
  // Whole components are compared, not text: /g/Emberwake2 starts with the characters of
  // /g/Emberwake but is another component. A trailing separator on the outer path changes nothing,
  // equal paths count as within, and case matters.
  const Case cases[] = {
      {"/g/Emberwake/uninstall", "/g/Emberwake", true},
      {"/g/Emberwake/uninstall", "/g/Emberwake/", true},
      {"/g/Emberwake", "/g/Emberwake", true},
      {"/g/Emberwake2/uninstall", "/g/Emberwake", false},
      {"/g/emberwake/uninstall", "/g/Emberwake", false},
      {"/g", "/g/Emberwake", false},
      {"/x/uninstall", ".", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_lies_within(c.inner, c.outer), c.within) << c.inner << " in " << c.outer;
  }
}

}  // namespace
}  // namespace lk
