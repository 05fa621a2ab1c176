// A private world for one migration test: HOME, the XDG data folder (and so
// the registry emulation) and TMPDIR inside a fresh temp folder, and message
// boxes answered from a script folder there instead of a screen.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/message_box/message_box.h"
#include "support/temp_dir.h"
#include "support/test_home.h"

namespace lk::migration::testing {

class MigrationTestHome {
 public:
  MigrationTestHome() {
    std::filesystem::create_directories(temp());
    std::filesystem::create_directories(boxes_folder());
    // Every box is closed with OK.
    EXPECT_TRUE(platform::write_file_atomically(boxes_folder() / "answers.txt", "ok\nok\nok\nok\n"));
    test::use_as_home(home());
    test::clear_game_registry();
    // The temp folder: TMPDIR on Linux, TMP on Windows.
    EXPECT_TRUE(platform::set_environment("TMPDIR", temp().string()));
    EXPECT_TRUE(platform::set_environment("TMP", temp().string()));
    EXPECT_TRUE(
        platform::set_environment(platform::kMessageBoxScriptDirVariableForTesting, boxes_folder().string()));
    EXPECT_TRUE(platform::unset_environment("DISPLAY"));
    EXPECT_TRUE(platform::unset_environment("WAYLAND_DISPLAY"));
  }

  const std::filesystem::path& home() const { return m_root.path(); }
  std::filesystem::path temp() const { return m_root.path() / "temp"; }
  std::filesystem::path boxes_folder() const { return m_root.path() / "boxes"; }

  // The boxes shown so far, one JSON line each.
  std::vector<std::string> boxes() const {
    const std::string log = platform::read_file(boxes_folder() / "boxes.jsonl").value_or("");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(log.substr(start, end - start));
    return lines;
  }

  std::string temp_file(const std::string& name) const {
    return platform::read_file(temp() / name).value_or("<missing>");
  }

 private:
  test::TempDir m_root;
};

// The logged form of an error box of the migration.
inline std::string migration_box_line(const std::string& json_text) {
  return R"({"title":"LKLauncher Migration","text":")" + json_text + R"(","buttons":"ok","icon":"error"})";
}

}  // namespace lk::migration::testing
