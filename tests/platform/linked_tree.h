// The tree removal tests' folders: a game folder beside a folder of the
// user's, each in the same temp folder.
#pragma once

#include <filesystem>

#include "support/temp_dir.h"
#include "text_files.h"

namespace lk::testing {

struct LinkedTree {
  lk::test::TempDir temp;
  std::filesystem::path tree = temp.path() / "game";
  std::filesystem::path outside = temp.path() / "outside";

  LinkedTree() {
    write_text(tree / "Emberwake.exe", "game");
    write_text(tree / "Emberwake_Data" / "level0", "level");
    write_text(outside / "notes.txt", "mine");
    write_text(outside / "pics" / "cat.png", "cat");
  }

  // True when the user's folder holds all it held.
  bool outside_kept() const {
    return read_text(outside / "notes.txt") == "mine" && read_text(outside / "pics" / "cat.png") == "cat";
  }
};

}  // namespace lk::testing
