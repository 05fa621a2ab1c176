/*
 * Fills temporary folders with empty files and folders and checks two separate answers: which
 * executable is found, and whether the place counts as a game folder at all. The cases are
 * parameters of one test body; a folder that does not exist has a test of its own.
 */
#include "game/lookup/game_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
  std::string name;
  std::vector<std::string> files;    // created empty
  std::vector<std::string> folders;  // created empty
  std::string executable;            // expected file name, empty: none
  bool game_folder;
};

class GameFolderTest : public testing::TestWithParam<FolderCase> {};

// The answers can differ: the data entry alone makes a game folder without an executable to start.
TEST_P(GameFolderTest, RecognisesTheGameByItsFiles) {
  const FolderCase& c = GetParam();
  test::TempDir dir;
  // Empty files are enough, since recognition goes by name and kind and not by content.
  for (const std::string& file : c.files)
    std::ofstream(dir.path() / file).close();
  for (const std::string& folder : c.folders)
    fs::create_directory(dir.path() / folder);
  const std::optional<std::string> found = find_game_executable(dir.path().string());
  if (c.executable.empty()) {
    EXPECT_EQ(found, std::nullopt);
  } else {
    EXPECT_EQ(found, (dir.path() / c.executable).string());
  }
  EXPECT_EQ(is_game_folder(dir.path().string()), c.game_folder);
}

// Emberwake.exe wins over the older edition's name when both are there. Other names match by a
// word in any case, but the .exe extension must be in small letters. A folder with an executable's
// name does not count, while Emberwake_Data does as a file or as a folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, GameFolderTest,
    testing::Values(
        FolderCase{"both_fixed_names", {"EmberwakeH2.exe", "Emberwake.exe"}, {}, "Emberwake.exe", true},
        FolderCase{"older_edition", {"EmberwakeH2.exe"}, {}, "EmberwakeH2.exe", true},
        FolderCase{
            "family_word_any_case", {"readme.txt", "MyEmberCore64.exe"}, {}, "MyEmberCore64.exe", true},
        FolderCase{"extension_in_capitals", {"embercore.EXE"}, {}, "", false},
        FolderCase{"data_folder_only", {}, {"Emberwake_Data"}, "", true},
        FolderCase{"data_file_only", {"Emberwake_Data"}, {}, "", true},
        FolderCase{"fixed_name_as_folder", {}, {"Emberwake.exe"}, "", false},
        FolderCase{"nothing", {"other.exe"}, {}, "", false}),
    [](const testing::TestParamInfo<FolderCase>& param_info) { return param_info.param.name; });

// A missing folder gives the plain negative answers, without an exception.
TEST(GameFolderTest, MissingFolderIsNoGame) {
  EXPECT_EQ(find_game_executable("/no/such/folder"), std::nullopt);
  EXPECT_FALSE(is_game_folder("/no/such/folder"));
}

}  // namespace
}  // namespace lk
