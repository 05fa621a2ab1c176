/*
 * Runs reason_to_refuse_removal over a table of folder spellings and checks whether it returns a
 * reason. A folder passes when it holds the game's program or its data folder, or when it does not
 * exist. Links, dot segments, the launcher's own folders and the profile are refused even where
 * the game's file could be found. Each case gets a new UninstallerHome, filled with the same tree
 * before the case's path is worked out.
 */
#include "uninstaller/removal_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "uninstaller_home.h"

namespace lk::uninstaller {
namespace {

namespace fs = std::filesystem;
using test::UninstallerHome;

TEST(RemovalGuardTest, OnlyAGameFolderMayGo) {
  struct Case {
    const char* name;
    // A function and not a string, because the path depends on a home that is only created inside
    // the loop.
    std::function<std::string(const UninstallerHome&)> folder;
    bool allowed;
    bool needs_links = false;
  };
  const auto games = [](const UninstallerHome& h) { return h.root() / "Games"; };
  const Case cases[] = {
      {"a folder with the game", [&](const auto& h) { return (games(h) / "WithExe").string(); }, true},
      {"with a trailing separator", [&](const auto& h) { return (games(h) / "WithExe").string() + "/"; },
       true},
      {"a folder with the game's data", [&](const auto& h) { return (games(h) / "WithData").string(); },
       true},
      {"a recorded folder without the game", [&](const auto& h) { return (games(h) / "Recorded").string(); },
       false},
      {"a missing folder", [&](const auto& h) { return (games(h) / "Gone").string(); }, true},
      {"a folder without the game", [&](const auto& h) { return (games(h) / "Photos").string(); }, false},
      {"a link to a game folder", [&](const auto& h) { return (games(h) / "Link").string(); }, false, true},
      {"a game folder below a link",
       [&](const auto& h) { return (h.root() / "GamesLink" / "WithExe").string(); }, false, true},
      {"a path with ..", [&](const auto& h) { return (games(h) / "Photos" / ".." / "WithExe").string(); },
       false},
      {"a path with .", [&](const auto& h) { return (games(h) / "." / "WithExe").string(); }, false},
      {"the launcher's data folder", [](const auto& h) { return h.data_root().string(); }, false},
      {"a mode's data folder", [](const auto& h) { return (h.data_root() / "review").string(); }, false},
      {"the profile", [](const auto& h) { return h.root().string(); }, false},
      {"the temp folder", [](const auto& h) { return h.temp().string(); }, false},
      {"the root", [](const auto&) { return std::string("/"); }, false},
      {"the working folder", [](const auto&) { return std::string("."); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UninstallerHome home;
    UninstallerHome::write(games(home) / "WithExe" / "Emberwake.exe", "game");
    fs::create_directories(games(home) / "WithData" / "Emberwake_Data");
    fs::create_directories(games(home) / "Photos");
    fs::create_directories(games(home) / "Recorded");
    std::error_code link_error;
    fs::create_directory_symlink(games(home) / "WithExe", games(home) / "Link", link_error);
    // GamesLink is tried only after Link succeeded, so link_error tells whether both links exist.
    // The error_code overloads keep a system without links from throwing, and the cases that need
    // no link still run there.
    if (!link_error) fs::create_directory_symlink(games(home), home.root() / "GamesLink", link_error);
    if (link_error && c.needs_links) continue;  // no symbolic links here (wine)
    // With the game's file planted here, the two data folders look like game folders. Their
    // refusal therefore has to come from where they lie, not from a missing Emberwake.exe.
    UninstallerHome::write(home.data_root() / "Emberwake.exe", "a game file in the wrong place");
    UninstallerHome::write(home.data_root() / "review" / "Emberwake.exe", "a game file in the wrong place");
    const std::string recorded = (games(home) / "Recorded").string();
    const std::string data_record = home.data_root().string();
    // Two installPath records go into the last of the four data folders' files. Neither helps:
    // Recorded has no game in it and stays refused, and so does the launcher's data folder
    // although it is both recorded and holds the file.
    UninstallerHome::write(home.installed_games_files()[3],
                           R"({"a":{"installPath":)" + UninstallerHome::json_string(recorded) +
                               R"(},"b":{"installPath":)" + UninstallerHome::json_string(data_record) + "}}");
    const std::string folder = c.folder(home);
    const std::optional<std::string> reason = reason_to_refuse_removal(folder);
    // No reason means the folder may go, hence the negation. For Photos/../WithExe a reason is
    // expected although plain WithExe passes, so the spelling itself is what gets refused.
    EXPECT_EQ(!reason.has_value(), c.allowed) << folder << ": " << reason.value_or("allowed");
  }
}

}  // namespace
}  // namespace lk::uninstaller
