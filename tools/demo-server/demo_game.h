// The demo game as the content delivery network offers it: its files, the
// game information that names them, the archive that installs them and the
// file list that verifies them, all built in memory from the demo game's
// program when the server starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "records/game.h"

namespace lk::demo {

struct DemoGameFile {
  std::string path;  // relative to the install folder, "/" between folders
  std::string content;
  bool executable = false;
};

struct DemoGame {
  records::GameInfo info;
  std::vector<DemoGameFile> files;
  std::string archive;    // the zip archive named by info.zip_file_name
  std::string file_list;  // "filelist.json" of info.version
};

struct DemoGameOptions {
  std::string program;             // the bytes of the demo game's program
  std::string art_origin;          // where the artwork addresses point, no trailing slash
  std::uint64_t filler_bytes = 0;  // size of the game data file that gives the install some weight
};

inline constexpr const char* kDemoGameVersion = "1.0.0";

DemoGame build_demo_game(const DemoGameOptions& options);

// The file at `path` of the demo game, or nullptr.
const DemoGameFile* find_demo_file(const DemoGame& game, const std::string& path);

}  // namespace lk::demo
