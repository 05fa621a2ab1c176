/*
 * Runs normalize_game_folder on folders made in a temporary directory: outer blanks go, a path
 * ending in a game's data folder becomes its parent, and other paths stay as they are.
 */
#include "stores/game_folder_normalization.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

TEST(NormalizeGameFolderTest, LiftsOnlyTheGamesOwnSubFolder) {
  test::TempDir dir;
  const fs::path game = dir.path() / "Games" / "Emberwake";
  fs::create_directories(game / "Emberwake_Data" / "Managed");
  std::ofstream(game / "Emberwake.exe").close();
  const std::string game_text = game.string();

  EXPECT_EQ(normalize_game_folder("  " + game_text + " \t"), game_text);
  EXPECT_EQ(normalize_game_folder((game / "Emberwake_Data").string()), game_text);
  EXPECT_EQ(normalize_game_folder((game / "Emberwake_Data").string() + "/"), game_text);
  EXPECT_EQ(normalize_game_folder((dir.path() / "Games").string()), (dir.path() / "Games").string());
  // Only the last component decides: Managed is not lifted although its parent is the data folder.
  EXPECT_EQ(normalize_game_folder((game / "Emberwake_Data" / "Managed").string()),
            (game / "Emberwake_Data" / "Managed").string());
  EXPECT_EQ(normalize_game_folder(" \u3000 "), "");
  // The root keeps its slash, unlike the trailing slash dropped above.
  EXPECT_EQ(normalize_game_folder("/"), "/");
}

TEST(NormalizeGameFolderTest, LiftsAGameFolderNamedOutsideAscii) {
  test::TempDir dir;
  const fs::path game = dir.path() / text::utf8_to_path("Игры ✓") / text::utf8_to_path("漢字 Émberwake");
  // "Emberwake" differs from the folder name "漢字 Émberwake" and no executable is created, so
  // lifting can depend on neither.
  fs::create_directories(game / "Emberwake_Data");
  const std::string game_text = text::path_to_utf8(game);

  EXPECT_EQ(normalize_game_folder(game_text), game_text);
  EXPECT_EQ(normalize_game_folder(text::path_to_utf8(game / "Emberwake_Data")), game_text);
}

}  // namespace
}  // namespace lk
