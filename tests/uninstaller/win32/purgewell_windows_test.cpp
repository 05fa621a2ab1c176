// The purgewell program on Windows (under wine here), run silently from the
// build's folder on a game folder in the test's own temp folder: what a link
// in the game folder points to, and a folder without the game, keep every
// file. Its keys and traces live in the test's own prefix.
#include <windows.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"
#include "support/links.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(platform::write_file_atomically(path, text));
}

std::string read_text(const fs::path& path) {
  return platform::read_file(path).value_or("<gone>");
}

platform::ProcessOutcome run_silently(const fs::path& folder) {
  Result<platform::ProcessOutcome> run =
      platform::run_process({.program = LK_PURGEWELL, .arguments = {"--path", folder.string(), "/S"}},
                            {.timeout = std::chrono::seconds(60)});
  EXPECT_TRUE(run) << run.error().chain();
  return run ? *run : platform::ProcessOutcome{};
}

struct UserFiles {
  lk::test::TempDir temp;
  fs::path outside = temp.path() / "outside";
  UserFiles() {
    write_text(outside / "notes.txt", "mine");
    write_text(outside / "pics" / "cat.png", "cat");
  }
  void expect_kept() const {
    EXPECT_EQ(read_text(outside / "notes.txt"), "mine");
    EXPECT_EQ(read_text(outside / "pics" / "cat.png"), "cat");
  }
};

bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A link in a folder the installation made goes as a link, and what it
// points to keeps every file.
TEST(PurgewellWindowsTest, ALinkInTheGameFolderIsNeverFollowed) {
  UserFiles files;
  const fs::path game = files.temp.path() / "Games" / "Emberwake";
  write_text(game / "Emberwake.exe", "game");
  write_text(game / "Emberwake_Data" / "level0", "level");
  write_text(game / "install-log.json",
             R"({"folderMadeByInstall": true, "entries": ["Emberwake.exe", "Emberwake_Data"]})");
  lk::test::make_symbolic_link("../../../outside", game / "Emberwake_Data" / "saves");
  ASSERT_EQ(read_text(game / "Emberwake_Data" / "saves" / "notes.txt"), "mine");

  const platform::ProcessOutcome run = run_silently(game);

  files.expect_kept();
  if (under_wine()) {
    // Wine cannot remove the host's link without what it points to: the run
    // stops on it, says so, and keeps the data folder that holds it, by
    // which a retry still knows the game's folder.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.standard_error.starts_with("failed to remove install folder: failed to remove " +
                                               (game / "Emberwake_Data" / "saves").string() + ": "))
        << run.standard_error;
    EXPECT_TRUE(platform::path_exists(game / "Emberwake_Data"));
  } else {
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    EXPECT_FALSE(platform::path_exists(game));
  }
}

TEST(PurgewellWindowsTest, AFolderWithoutTheGameStays) {
  UserFiles files;
  const platform::ProcessOutcome run = run_silently(files.outside);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.standard_error.find("Emberwake was not found in " + files.outside.string()),
            std::string::npos)
      << run.standard_error;
  files.expect_kept();
}

}  // namespace
}  // namespace lk
