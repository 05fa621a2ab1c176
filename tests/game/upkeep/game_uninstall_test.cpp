/*
 * Runs uninstall_installed_game against a prepared home and checks what is gone and what is still
 * there. Installed writes the record, the registry entry and the default path that a finished
 * installation leaves, and the tests add game files, an install log or traces as needed. The
 * folder is dealt with first: the record, the entry and the default path go once it is removed or
 * deliberately kept, and stay when removal fails so that a second call can finish. Files next to
 * the game folder or behind links serve as sentinels for removals that reach too far.
 */
#include "game/upkeep/game_uninstall.h"

#include <gtest/gtest.h>

#include "debug_log/debug_log.h"
#include "game/lookup/uninstall_entry.h"
#include "game/traces/game_language.h"
#include "platform/files.h"
#include "platform/program_files.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "support/file_hold.h"
#include "support/links.h"
#include "text/path_text.h"
#include "upkeep_fixture.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::kLiveKey;
using test::UpkeepHome;

// Constructing this makes the game known to the launcher in the three places an uninstall must
// clear. It does not create the folder, so a test writes the game files itself or leaves the
// folder missing on purpose.
struct Installed {
  explicit Installed(const UpkeepHome& home, fs::path folder_in) : folder(std::move(folder_in)) {
    records::InstalledGameInfo record{"emberwake", folder.string(), "1.0.0", ""};
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(save_installed_game(home.config(), record));
    register_uninstall_entry(home.config(), "Emberwake", "1.0.0", folder.string(), 0);
    records::LauncherConfig settings = default_launcher_config();
    settings.default_install_path = folder.string();
    EXPECT_TRUE(write_launcher_config(home.config(), settings));
  }
  fs::path folder;
};

std::vector<fs::path> trace_folders(const UpkeepHome& home) {
  // Two product names, each in two layouts: a folder below the vendor's, and a vendor_product
  // folder below Unity. The Korean names go through utf8_to_path because Windows would read a
  // plain narrow string in its own code page.
  const fs::path low = home.home() / "AppData" / "LocalLow";
  return {low / "Vantor" / "Emberwake", low / "Unity" / "Vantor_Emberwake",
          low / "Vantor" / text::utf8_to_path("엠버코어H2"),
          low / "Unity" / text::utf8_to_path("Vantor_엠버코어H2")};
}

std::vector<fs::path> settings_files(const UpkeepHome& home) {
  // Settings may lie directly in the launcher's folder or in that of any mode, so an uninstall in
  // one mode clears the files of the others as well.
  const fs::path launcher = home.home() / "LKLauncher";
  return {launcher / "emberwake-settings.json", launcher / "review" / "emberwake-settings.json",
          launcher / "dev" / "emberwake-settings.json", launcher / "live" / "emberwake-settings.json",
          home.config().data_dir / "emberwake-settings.json"};
}

void leave_traces(const UpkeepHome& home) {
  for (const fs::path& folder : trace_folders(home))
    home.write(folder / "prefs.dat", "x");
  for (const fs::path& file : settings_files(home))
    home.write(file, "{}");
  // One value is enough to make a key exist, and the tests ask only whether the key is gone. The
  // value under the Korean name is therefore arbitrary.
  UpkeepHome::set_registry_value(launcher_game_key("emberwake"), "Language", "ko");
  UpkeepHome::set_registry_value(player_prefs_key("Emberwake"), "Language_h3872303031", "0", "REG_DWORD");
  UpkeepHome::set_registry_value(player_prefs_key("엠버코어H2"), "x", "1");
}

std::string default_install_path(const UpkeepHome& home) {
  Result<records::LauncherConfig> settings = read_launcher_config(home.config());
  // A failed read gets a text of its own, so it cannot pass for a path that was cleared to "".
  return settings ? settings->default_install_path : "<unreadable>";
}

bool has_record(const UpkeepHome& home) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(home.config(), "emberwake");
  // A failed read counts as no record here. The store also answers from the uninstall entry when
  // its file is missing, so true does not prove that the file holds the game.
  return record && record->has_value();
}

TEST(GameUninstallTest, RemovesTheFolderTheEntryTheRecordAndEveryTrace) {
  UpkeepHome home("review");
  const fs::path folder = home.home() / "Games" / "Emberwake";
  home.write(folder / "Emberwake.exe", "game");
  home.write(folder / "Emberwake_Data" / "level0", "data");
  // Two neighbours that must survive: one beside the game folder and one beside the game's own
  // folder under the same vendor.
  home.write(home.home() / "Games" / "sentinel.txt", "stay");
  home.write(home.home() / "AppData" / "LocalLow" / "Vantor" / "OtherGame" / "keep", "stay");
  // Naming Emberwake_Data covers what lies in it: level0 is not listed and still goes.
  home.log_install(folder, {"Emberwake.exe", "Emberwake_Data"});
  const Installed installed(home, folder);
  leave_traces(home);

  ASSERT_TRUE(uninstall_installed_game(home.config(), "emberwake"));

  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(has_record(home));
  EXPECT_EQ(default_install_path(home), "");
  EXPECT_FALSE(UpkeepHome::registry_key_exists(kLiveKey + "_review"));
  for (const std::string& key :
       {launcher_game_key("emberwake"), player_prefs_key("Emberwake"), player_prefs_key("엠버코어H2")})
    EXPECT_FALSE(UpkeepHome::registry_key_exists(key)) << key;
  for (const fs::path& path : trace_folders(home))
    EXPECT_FALSE(fs::exists(path)) << path;
  for (const fs::path& path : settings_files(home))
    EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_EQ(home.read(home.home() / "Games" / "sentinel.txt"), "stay");
  EXPECT_TRUE(fs::exists(home.home() / "AppData" / "LocalLow" / "Vantor" / "OtherGame" / "keep"));
  // With the record and the entry both gone, a second call has no installation to work on and
  // fails instead of reporting success.
  Result<void> again = uninstall_installed_game(home.config(), "emberwake");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "installed game not found");
}

TEST(GameUninstallTest, FoldersThatAreNotTheGamesOwnStayOnDisk) {
  struct Case {
    const char* name;
    // A function and not a path, because each round makes a new home and the folder is known only
    // then.
    std::function<fs::path(const UpkeepHome&)> folder;
    // Puts the game's program into the folder, to show that finding it there does not lift the
    // protection. It is off for the root and the profile's parent, where the file would land
    // outside the home, and for Documents, which is meant to lack the game.
    bool make_game_files;
    bool protected_folder = true;
  };
  const Case cases[] = {
      {"the drive root", [](const UpkeepHome&) { return fs::path("/"); }, false},
      {"the user's profile", [](const UpkeepHome& h) { return h.home(); }, true},
      {"a parent of the profile", [](const UpkeepHome& h) { return h.home().parent_path(); }, false},
      {"the profile with a trailing separator",
       [](const UpkeepHome& h) { return fs::path(h.home().string() + "/"); }, true},
      {"a known folder", [](const UpkeepHome& h) { return h.home() / "AppData" / "LocalLow"; }, true},
      {"a folder without the game", [](const UpkeepHome& h) { return h.home() / "Documents"; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpkeepHome home;
    ASSERT_TRUE(set_debug_marker(home.config(), true));
    const fs::path folder = c.folder(home);
    home.write(home.home() / "Documents" / "letter.txt", "mine");
    if (c.make_game_files) home.write(folder / "Emberwake.exe", "game");
    const Installed installed(home, folder);

    // Keeping a folder on purpose is a success, so the record, the default path and the entry are
    // cleared all the same. Only a removal that was tried and failed keeps them.
    ASSERT_TRUE(uninstall_installed_game(home.config(), "emberwake"));
    EXPECT_EQ(home.read(home.home() / "Documents" / "letter.txt"), "mine");
    if (c.make_game_files) {
      EXPECT_TRUE(fs::exists(folder / "Emberwake.exe"));
    }
    EXPECT_FALSE(has_record(home));
    EXPECT_EQ(default_install_path(home), "");
    EXPECT_FALSE(UpkeepHome::registry_key_exists(kLiveKey));
    Result<std::string> log = platform::read_file(debug_log_path(home.config()));
    ASSERT_TRUE(log);
    // A protected folder is kept whole and logged in its recorded spelling, trailing separator
    // included. Documents is not protected, but nothing in it belongs to the game: the one entry
    // counted is letter.txt.
    const std::string line = c.protected_folder
                                 ? "[uninstall.folder_kept] folder=" + folder.string()
                                 : "[uninstall.entries_kept] 1 entry that the installation did not "
                                   "write was kept in " +
                                       folder.string() + ".";
    EXPECT_NE(log->find(line), std::string::npos) << *log;
  }
}

TEST(GameUninstallTest, OutsideLiveTheLiveEntryGoesOnlyWhenItNamesTheSameFolder) {
  for (const bool same_folder : {false, true}) {
    SCOPED_TRACE(same_folder ? "same folder" : "another installation");
    UpkeepHome home("review");
    // The copy differs in its mode alone, which is enough to make register_uninstall_entry write
    // the live key instead of the review key.
    AppConfig live = home.config();
    live.mode = "live";
    const fs::path folder = home.home() / "Games" / "Review";
    home.write(folder / "Emberwake.exe", "game");
    const Installed installed(home, folder);
    // The trailing separator in the first choice checks that the folders are compared as places
    // and not as plain text. The other choice stands for a live installation that a review
    // uninstall must leave registered.
    register_uninstall_entry(live, "Emberwake", "1.0.0",
                             same_folder ? folder.string() + "/" : "/opt/live-game", 0);

    ASSERT_TRUE(uninstall_installed_game(home.config(), "emberwake"));
    EXPECT_FALSE(UpkeepHome::registry_key_exists(kLiveKey + "_review"));
    EXPECT_EQ(UpkeepHome::registry_key_exists(kLiveKey), !same_folder);
  }
}

// A link in the game folder goes as a link: the folder it points to keeps
// every file.
TEST(GameUninstallTest, LinksInTheGameFolderAreNeverFollowed) {
  UpkeepHome home;
  const fs::path folder = home.home() / "Games" / "Emberwake";
  const fs::path outside = home.home() / "outside";
  home.write(folder / "Emberwake.exe", "game");
  home.write(outside / "notes.txt", "mine");
  fs::create_directories(folder / "Emberwake_Data");
  // A relative target starts from the folder that holds the link: three steps up from
  // Games/Emberwake/Emberwake_Data reach the home, and then "outside" follows. The link to the
  // file sits one level higher and needs only two steps.
  lk::test::make_symbolic_link("../../../outside", folder / "Emberwake_Data" / "saves");
#ifndef _WIN32
  // Wine shows the host's link to a file as the file itself, which no
  // Windows program can tell from a file: that case is Linux's alone.
  lk::test::make_symbolic_link("../../outside/notes.txt", folder / "notes-link.txt");
#endif
  // On Windows notes-link.txt was never created, so there the log also names an entry that does
  // not exist.
  home.log_install(folder, {"Emberwake.exe", "Emberwake_Data", "notes-link.txt"});
  const Installed installed(home, folder);

  const Result<void> result = uninstall_installed_game(home.config(), "emberwake");
  // Checked before the early return below, so the promise about the outside file holds even where
  // the uninstall itself fails.
  EXPECT_EQ(platform::read_file(outside / "notes.txt").value_or(""), "mine");
#ifdef _WIN32
  // Wine cannot remove the host's folder link without what it points to:
  // there the uninstall fails on it and keeps the data folder for a retry.
  if (!result) {
    EXPECT_TRUE(fs::exists(folder / "Emberwake_Data"));
    return;
  }
#endif
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_FALSE(fs::exists(folder));
}

TEST(GameUninstallTest, AFolderThatCannotBeRemovedKeepsTheRecordForARetry) {
  UpkeepHome home;
  const fs::path folder = home.home() / "Games" / "Emberwake";
  home.write(folder / "Emberwake.exe", "game");
  home.write(folder / "locked.dat", "in use");
  home.log_install(folder, {"Emberwake.exe", "locked.dat"});
  const Installed installed(home, folder);
  // Only locked.dat is held; Emberwake.exe could be deleted at any time. That it is still there
  // after the failure shows that it must not be removed ahead of files that can still block.
  test::FileHold hold(folder / "locked.dat");
  if (!hold.held()) GTEST_SKIP() << "this file system cannot hold a file in place";

  Result<void> result = uninstall_installed_game(home.config(), "emberwake");
  // Released before the result is checked, because the second call further down needs the file to
  // be free.
  ASSERT_TRUE(hold.release());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "failed to remove install folder: " + folder.string());
  EXPECT_TRUE(fs::exists(folder / "Emberwake.exe")) << "the game's marks stay for the retry";
  // The record, the default path and the entry must outlast the failure: the second call finds the
  // folder through them.
  EXPECT_TRUE(has_record(home));
  EXPECT_EQ(default_install_path(home), folder.string());
  EXPECT_TRUE(UpkeepHome::registry_key_exists(kLiveKey));

  ASSERT_TRUE(uninstall_installed_game(home.config(), "emberwake")) << "the retry finishes";
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(has_record(home));
}

TEST(GameUninstallTest, AnInstallationKnownOnlyThroughTheUninstallEntry) {
  UpkeepHome home;
  const fs::path folder = home.home() / "Games" / "Emberwake";
  home.write(folder / "Emberwake.exe", "game");
  home.log_install(folder, {"Emberwake.exe"});
  // Used in place of Installed, which would also save a record. The folder can then be learned
  // only from the registry.
  register_uninstall_entry(home.config(), "Emberwake", "1.0.0", folder.string(), 0);

  ASSERT_TRUE(uninstall_installed_game(home.config(), "emberwake"));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(UpkeepHome::registry_key_exists(kLiveKey));
  // Clearing a record that was never there must not create the file.
  EXPECT_FALSE(fs::exists(installed_games_path(home.config())));
}

// "Games/Emberwake", with the user's "Games/sentinel.txt" beside it.
fs::path game_folder_beside_a_sentinel(const UpkeepHome& home) {
  // It lies one level above what may be removed, so a removal that climbs out of the game folder
  // would take it along.
  home.write(home.home() / "Games" / "sentinel.txt", "stay");
  return home.home() / "Games" / "Emberwake";
}

// What the install log does not name stays, and so does a folder the
// installation did not make; without a log only the names the game owns go.
TEST(GameUninstallTest, OnlyWhatTheInstallationWroteGoes) {
  struct Case {
    const char* name;
    std::optional<std::string> log;  // the install log's text; none: no log
    std::vector<std::string> gone;
    std::vector<std::string> kept;
    bool folder_gone = false;
  };
  const std::string uninstaller = platform::program_file_name("uninstall");
  // "Saves/slot1" stands for the user's own data. The uninstaller and install-log.json belong to
  // the installation itself and go without being named in the log, as long as the log can be read.
  const std::vector<std::string> all = {"Emberwake.exe",   "EmberwakeH2.exe", "Emberwake_Data/level0",
                                        "UnityPlayer.dll", uninstaller,       "Saves/slot1",
                                        "install-log.json"};
  // A readable log replaces the built-in names: EmberwakeH2.exe stays when a log omits it but goes
  // when there is none. Unusable names are skipped one by one, so "../Games" or "." neither
  // reaches outside nor discards the valid Emberwake.exe beside it. A log with "Saves/slot1"
  // removes that file and leaves Saves, while one with "Saves" takes the folder too. A broken log
  // counts as none and stays on disk itself.
  const Case cases[] = {
      {"a log of a folder the installation made",
       R"({"folderMadeByInstall": true, "entries": ["Emberwake.exe", "Emberwake_Data", "UnityPlayer.dll"]})",
       {"Emberwake.exe", "Emberwake_Data", "UnityPlayer.dll", uninstaller, "install-log.json"},
       {"EmberwakeH2.exe", "Saves"}},
      {"hostile names in the log",
       R"({"folderMadeByInstall": true, "entries": ["../Games", "/", "Saves/..", "Saves/../..", "C:", "a\u0001",
           "CON", ".", "", "Emberwake.exe"]})",
       {"Emberwake.exe", uninstaller, "install-log.json"},
       {"EmberwakeH2.exe", "Emberwake_Data", "UnityPlayer.dll", "Saves"}},
      {"a log of everything in a folder the installation made",
       R"({"folderMadeByInstall": true, "entries": ["Emberwake.exe", "EmberwakeH2.exe", "Emberwake_Data",
           "UnityPlayer.dll", "Saves"]})",
       {},
       {},
       true},
      {"a log of everything in a folder that was there before",
       R"({"folderMadeByInstall": false, "entries": ["Emberwake.exe", "EmberwakeH2.exe", "Emberwake_Data",
           "UnityPlayer.dll", "Saves/slot1"]})",
       {"Emberwake.exe", "EmberwakeH2.exe", "Emberwake_Data", "UnityPlayer.dll", "Saves/slot1", uninstaller,
        "install-log.json"},
       {"Saves"}},
      {"no log",
       std::nullopt,
       {"Emberwake.exe", "EmberwakeH2.exe", "Emberwake_Data", uninstaller},
       {"UnityPlayer.dll", "Saves"}},
      {"an unreadable log",
       "{not json",
       {"Emberwake.exe", "EmberwakeH2.exe", "Emberwake_Data", uninstaller},
       {"UnityPlayer.dll", "Saves", "install-log.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpkeepHome home;
    const fs::path games = home.home() / "Games";
    const fs::path folder = game_folder_beside_a_sentinel(home);
    for (const std::string& file : all) {
      // The log is left out here because its text, or its absence, is what the cases vary.
      if (file != "install-log.json") home.write(folder / file, "file " + file);
    }
    if (c.log) home.write(folder / "install-log.json", *c.log);
    const Installed installed(home, folder);

    ASSERT_TRUE(uninstall_installed_game(home.config(), "emberwake"));
    for (const std::string& entry : c.gone)
      EXPECT_FALSE(fs::exists(folder / entry)) << entry;
    for (const std::string& entry : c.kept)
      EXPECT_TRUE(fs::exists(folder / entry)) << entry;
    // The folder goes in just one case, where the log names all that was in it and also says that
    // the installation made it. That case leaves both lists empty, as this check covers them.
    EXPECT_EQ(fs::exists(folder), !c.folder_gone);
    EXPECT_EQ(home.read(games / "sentinel.txt"), "stay");
    EXPECT_FALSE(has_record(home));
  }
}

// The recorded folder is resolved before anything is decided: a record
// through a linked folder, or one that climbs out of the game's data
// folder, removes the real game folder, and what names it goes either way.
TEST(GameUninstallTest, TheRecordedFolderIsResolvedFirst) {
  struct Case {
    const char* name;
    const char* recorded;  // below the home
  };
  // In the second row the recorded path runs through Emberwake_Data, which the uninstall itself
  // deletes. On Linux ".." can be looked up only while that folder exists, so the path has to be
  // resolved before anything is removed.
  const Case cases[] = {
      {"through a linked folder", "GamesLink/Emberwake"},
      {"out of the data folder", "Games/Emberwake/Emberwake_Data/.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpkeepHome home;
    const fs::path games = home.home() / "Games";
    const fs::path folder = game_folder_beside_a_sentinel(home);
    home.write(folder / "Emberwake.exe", "game");
    home.write(folder / "Emberwake_Data" / "level0", "data");
    home.log_install(folder, {"Emberwake.exe", "Emberwake_Data"});
    // The target is relative to the home, so GamesLink/Emberwake and Games/Emberwake are the same
    // folder under two names.
    lk::test::make_symbolic_link("Games", home.home() / "GamesLink");
    const Installed installed(home, home.home() / c.recorded);

    ASSERT_TRUE(uninstall_installed_game(home.config(), "emberwake"));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(home.read(games / "sentinel.txt"), "stay");
    EXPECT_FALSE(has_record(home));
    EXPECT_FALSE(UpkeepHome::registry_key_exists(kLiveKey));
    // Installed stored the recorded spelling as the default path too, so it is cleared although it
    // differs from the resolved folder.
    EXPECT_EQ(default_install_path(home), "");
  }
}

TEST(GameUninstallTest, DefaultPathInAnotherSpellingAndAFolderAlreadyGone) {
  UpkeepHome home;
  const fs::path folder = home.home() / "Games" / "Gone";
  // The folder is never created: an installation already deleted by hand must still be cleared
  // from the records without an error.
  const Installed installed(home, folder);
  // Has to follow Installed, which wrote the default path without the trailing separator; this
  // write replaces it.
  records::LauncherConfig settings = default_launcher_config();
  settings.default_install_path = folder.string() + "/";
  ASSERT_TRUE(write_launcher_config(home.config(), settings));

  ASSERT_TRUE(uninstall_installed_game(home.config(), "emberwake"));
  EXPECT_FALSE(has_record(home));
  // The default path is cleared only when it is spelled like the recorded folder. One extra
  // separator makes it a different text here, unlike the folder comparison for the live entry.
  EXPECT_EQ(default_install_path(home), folder.string() + "/");
}

}  // namespace
}  // namespace lk
