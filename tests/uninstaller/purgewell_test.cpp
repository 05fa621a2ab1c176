// The purgewell program end to end: the launcher (the lk-headless tool)
// installs the game from the local server, which deploys the uninstaller
// from the build and registers its uninstall entry in the registry
// emulation; the entry's command is then started the way Windows' list of
// installed programs starts it. Everything lives in the test's own home.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "game/traces/game_language.h"
#include "json/writer.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/tree_removal.h"
#include "purgewell_run.h"
#include "records/game.h"
#include "support/headless_tool.h"
#include "support/http_server.h"
#include "support/zip_writer.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::box;
using test::kPlainKey;
using test::kPurgewell;
using test::PurgewellRun;
using test::UninstallerHome;

// A second key that tests point at the same folder, to show that the uninstaller removes every
// entry naming the folder and not just the one it was started from.
const std::string kReviewKey = kPlainKey + "_review";
// The install log of a game folder that the installation made, with the game's program alone in it.
const std::string kGameOnlyLog = R"({"folderMadeByInstall": true, "entries": ["Emberwake.exe"]})";

// The same description is served as gameinfo.json and sent inside the install request. Its program
// name must match an entry of game_archive, and its archive name must match the last part of the
// served address.
records::GameInfo game_info() {
  records::GameInfo info;
  info.game_title = "Emberwake";
  info.version = "1.0.0";
  info.executable_name = "Emberwake.exe";
  info.zip_file_name = "Game.zip";
  info.uncompressed_size_mb = 1;
  return info;
}

// One file at the top and two at different depths below Emberwake_Data, so the installation has a
// whole tree to write and the uninstaller a whole tree to remove. The archive must be finished
// before its bytes are taken, since a ZIP file ends with its directory.
std::string game_archive() {
  std::ostringstream bytes;
  test::ZipWriter zip(bytes);
  zip.add({.name = "Emberwake.exe", .content = "game"});
  zip.add({.name = "Emberwake_Data/level0", .content = std::string(5000, 'l')});
  zip.add({.name = "Emberwake_Data/Managed/core.dll", .content = "core"});
  zip.finish();
  return bytes.str();
}

// Returns the text with its quotes and escapes, so callers splice it into JSON without adding
// quotes of their own.
std::string json_text(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// Holds one home, one local server and the folder where the game is expected. A test either calls
// install() or writes the folder, records and keys by hand, then starts the uninstaller through
// run_entry or test::run_purgewell, and finally compares the whole state with one of the expect
// functions. Those functions read `folder` at the time of the call, so a test that wants another
// place changes it before installing.
class PurgewellTest : public ::testing::Test {
 protected:
  // Adoption comes first, because a copy orphaned before it would not become this process's child.
  // Nothing is installed here; the server only offers the archive and its description.
  void SetUp() override {
    test::adopt_orphaned_descendants();
    ASSERT_TRUE(fs::exists(kPurgewell));
    server.serve("/ewake/game/emberwake/live/Game.zip", {.body = game_archive()});
    server.serve("/ewake/game/emberwake/live/gameinfo.json",
                 {.body = records::game_info_to_json(game_info())});
  }

  // Installs the game with the real launcher, from the build's own folder,
  // into `folder` (chosen as `chosen` when that is another folder), and
  // leaves the records, keys and traces that a review edition and the game
  // itself would add.
  void install(const std::optional<fs::path>& chosen = std::nullopt) {
    // `chosen` is what the launcher is asked for and `folder` is where the game must end up. The
    // two differ when the launcher makes a folder of its own inside the chosen one, and then the
    // test has to set `folder` to that inner folder beforehand.
    const std::string request = R"({"id":1,"cmd":"install_game","args":{"request":{"installPath":)" +
                                json_text(chosen.value_or(folder).string()) + R"(,"gameInfo":)" +
                                records::game_info_to_json(game_info()) + "}}}";
    // The tool takes its environment as a map of strings, which has no way to say that a variable
    // is to be unset, so overrides without a value are left out.
    std::map<std::string, std::string> environment;
    for (const platform::EnvironmentOverride& variable : home.child_environment()) {
      if (variable.value) environment[variable.name] = *variable.value;
    }
    // The launcher folder is the one that holds the built uninstaller, so the installation deploys
    // the very program under test.
    const test::HeadlessRun installed = test::run_headless(
        home.root(), {request},
        {"--cdn-host", server.origin(), "--launcher-dir", kPurgewell.parent_path().string()}, environment);
    ASSERT_EQ(installed.value(1), json::Value("readyToPlay")) << installed.error(1) << installed.error_output;
    // The deployed file must equal the build byte for byte; otherwise the later runs would test
    // some other program. A failed assertion here leaves install() alone, and the calling test
    // goes on.
    ASSERT_EQ(platform::read_file(folder / "uninstall").value_or(""),
              platform::read_file(kPurgewell).value());
    ASSERT_TRUE(UninstallerHome::key_exists(kPlainKey));

    UninstallerHome::add_uninstall_key(kReviewKey, folder.string());
    const std::string record = R"({"installPath":)" + json_text(folder.string()) + "}";
    // The first file is not written here: the checks expect the installation itself to have put
    // the game's record there. The third also holds another game's record, which must outlive
    // every removal.
    const std::vector<fs::path> files = home.installed_games_files();
    UninstallerHome::write(files[1], R"({"emberwake":)" + record + "}");
    UninstallerHome::write(files[2], R"({"other":{"installPath":"/elsewhere"},"emberwake":)" + record + "}");
    UninstallerHome::write(files[3], R"({"emberwake":)" + record + "}");
    UninstallerHome::write(trace_folder() / "prefs", "prefs");
    UninstallerHome::write(settings_file(), "{}");
    UninstallerHome::add_uninstall_key(launcher_game_key("emberwake"), "x");
  }

  fs::path trace_folder() const { return home.root() / "AppData" / "LocalLow" / "Vantor" / "Emberwake"; }
  fs::path settings_file() const { return home.data_root() / "review" / "emberwake-settings.json"; }

  // A missing value comes back as a visible text such as "<no UninstallString>", so a failed
  // comparison names what was absent.
  std::string command(std::string_view value) const {
    return UninstallerHome::key_value(kPlainKey, value).value_or("<no " + std::string(value) + ">");
  }

  // Starts the entry's command, with more arguments after it.
  PurgewellRun run_entry(std::string_view value, const std::vector<std::string>& answers,
                         const std::vector<std::string>& more = {},
                         bool speaks_on_standard_error = false) const {
    // The command names the uninstaller inside the game folder, which has to go too. That is why
    // these runs hand over to a temporary copy, while runs of kPurgewell itself do not.
    auto [program, arguments] = test::split_command(command(value));
    arguments.insert(arguments.end(), more.begin(), more.end());
    return test::run_purgewell(home, program, arguments, answers, {}, speaks_on_standard_error);
  }

  // For runs that leave nothing behind. When entries of the user's keep the folder alive, only the
  // second half of this check applies, and the test calls it directly.
  void expect_everything_removed() const {
    EXPECT_FALSE(fs::exists(folder));
    expect_what_names_it_removed();
  }

  // Expects the state that install() prepared, with all four record files present. The file that
  // held two records is rewritten with the other one, and the rest become empty objects instead of
  // being deleted.
  void expect_what_names_it_removed() const {
    EXPECT_FALSE(UninstallerHome::key_exists(kPlainKey));
    EXPECT_FALSE(UninstallerHome::key_exists(kReviewKey));
    EXPECT_FALSE(UninstallerHome::key_exists(launcher_game_key("emberwake")));
    EXPECT_FALSE(fs::exists(trace_folder()));
    EXPECT_FALSE(fs::exists(settings_file()));
    const std::vector<fs::path> files = home.installed_games_files();
    EXPECT_EQ(UninstallerHome::read(files[0]), "{}");
    EXPECT_EQ(UninstallerHome::read(files[1]), "{}");
    EXPECT_EQ(UninstallerHome::read(files[2]),
              "{\n  \"other\": {\n    \"installPath\": \"/elsewhere\"\n  }\n}");
    EXPECT_EQ(UninstallerHome::read(files[3]), "{}");
  }

  // Looks for the game's name in each record file rather than for exact text, since the launcher
  // wrote one of them in its own format.
  void expect_nothing_removed() const {
    EXPECT_TRUE(fs::exists(folder / "Emberwake.exe"));
    EXPECT_TRUE(fs::exists(folder / "uninstall"));
    EXPECT_TRUE(UninstallerHome::key_exists(kPlainKey));
    EXPECT_TRUE(UninstallerHome::key_exists(kReviewKey));
    EXPECT_TRUE(UninstallerHome::key_exists(launcher_game_key("emberwake")));
    EXPECT_TRUE(fs::exists(trace_folder()));
    EXPECT_TRUE(fs::exists(settings_file()));
    for (const fs::path& file : home.installed_games_files()) {
      EXPECT_NE(UninstallerHome::read(file).value_or("").find("emberwake"), std::string::npos) << file;
    }
  }

  // Built from the current `folder`, so it fits tests that have moved the folder. The text must
  // agree with the uninstaller's question to the letter.
  json::Value confirmation() const {
    return box("LKLauncher", "Remove Emberwake from:\n" + folder.string() + "\n\nContinue?", "yes_no",
               "question");
  }

  // `home` must stay declared before `folder`: members are initialized in the order of
  // declaration, and the folder's default is built from the home's root.
  UninstallerHome home;
  test::HttpServer server;
  fs::path folder = home.root() / "Games" / "Emberwake";
};

// The first instance ends with 0 once it has handed over, so its code says nothing about the
// removal. The copy's exit code, the boxes and the state on disk do.
TEST_F(PurgewellTest, TheEntrysCommandRemovesTheGameFromAFreshTemporaryCopy) {
  install();
  EXPECT_EQ(command("UninstallString"), "\"" + (folder / "uninstall").string() + "\"");

  const PurgewellRun run = run_entry("UninstallString", {"yes", "ok"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.copy_exit_code, 0);
  EXPECT_EQ(run.boxes,
            (std::vector<json::Value>{
                confirmation(), box("Uninstall complete", "Emberwake has been removed.", "ok", "none")}));
  expect_everything_removed();

  const std::vector<fs::path> copies = test::temp_copy_folders(home);
  // The copy's folder is still there after the run, under a fixed name. The comparison is an
  // assertion because the next lines use the first element.
  ASSERT_EQ(copies, std::vector<fs::path>{home.temp() / "lklauncher-purgewell"});
  EXPECT_EQ(platform::read_file(copies[0] / "uninstall").value_or(""),
            platform::read_file(kPurgewell).value());
  // The mask drops the file type bits and keeps the permissions: 0700 lets the owner read, write
  // and enter, and nobody else.
  struct stat info {};
  ASSERT_EQ(::stat(copies[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "the copy's folder is this user's only";
}

TEST_F(PurgewellTest, DecliningOrNoBoxChangesNothing) {
  install();
  // "not_shown" stands for a box that could not appear. It counts as a refusal and not as an
  // error, so both rounds end with 0 after the single question. The game is untouched, so one
  // installation serves both.
  for (const char* answer : {"no", "not_shown"}) {
    SCOPED_TRACE(answer);
    const PurgewellRun run = run_entry("UninstallString", {answer});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.copy_exit_code, 0);
    EXPECT_EQ(run.boxes, std::vector<json::Value>{confirmation()});
    expect_nothing_removed();
  }
  EXPECT_EQ(test::temp_copy_folders(home), std::vector<fs::path>{home.temp() / "lklauncher-purgewell"})
      << "each run replaces the one folder";
}

TEST_F(PurgewellTest, SilentRunsShowNoBox) {
  struct Case {
    const char* name;
    const char* value;
    std::vector<std::string> more;
  };
  // The quiet command already carries /S. The other two add a switch to the normal command, and
  // the lower-case /s must work as well.
  const Case cases[] = {
      {"the quiet command", "QuietUninstallString", {}},
      {"--quiet", "UninstallString", {"--quiet"}},
      {"/s", "UninstallString", {"/s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round removes the game completely, so the next one needs a new installation.
    install();
    EXPECT_EQ(command("QuietUninstallString"), "\"" + (folder / "uninstall").string() + "\" /S");
    const PurgewellRun run = run_entry(c.value, {}, c.more);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.copy_exit_code, 0);
    EXPECT_TRUE(run.boxes.empty());
    expect_everything_removed();
  }
}

// The uninstaller is pointed at folders that must survive whatever the records say. Each target is
// named by a record and by two uninstall keys, and all of these must remain, because a refused run
// changes nothing at all.
TEST_F(PurgewellTest, AProtectedFolderStaysWithEverythingThatNamesIt) {
  struct Case {
    const char* name;
    // A function rather than a path, because each target is worked out from the home that the
    // running test owns.
    std::function<fs::path(const UninstallerHome&)> folder;
    bool recorded;  // a record that names it, which makes no protected folder removable
  };
  const Case cases[] = {
      {"the home folder", [](const UninstallerHome& h) { return h.root(); }, true},
      {"the launcher's data folder", [](const UninstallerHome& h) { return h.data_root(); }, true},
      {"a mode's data folder", [](const UninstallerHome& h) { return h.data_root() / "review"; }, true},
      {"a link to the home folder", [](const UninstallerHome& h) { return h.root() / "HomeLink"; }, true},
  };
  const fs::path game = home.root() / "Games" / "Real";
  UninstallerHome::write(game / "Emberwake.exe", "game");
  // Marker files in the game folder, the home, its documents and the data folders. After each run
  // every one of them is read again, so even a partial removal shows.
  UninstallerHome::write(game / "sentinel", "stay");
  // The link's own path is not the home folder's, so this case passes only if the uninstaller
  // looks at what the link leads to.
  fs::create_directory_symlink(home.root(), home.root() / "HomeLink");
  UninstallerHome::write(home.root() / "Documents" / "sentinel", "stay");
  UninstallerHome::write(home.root() / "sentinel", "stay");
  UninstallerHome::write(home.data_root() / "sentinel", "stay");
  UninstallerHome::write(home.data_root() / "review" / "sentinel", "stay");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = c.folder(home);
    const std::string games =
        c.recorded ? R"({"emberwake":{"installPath":)" + json_text(target.string()) + "}}" : "{}";
    UninstallerHome::write(home.installed_games_files()[3], games);
    UninstallerHome::add_uninstall_key(kPlainKey, target.string());
    UninstallerHome::add_uninstall_key(kReviewKey, target.string());
    // The box and a silent run's standard error give the reason.
    std::string reason;
    // The order matters: the run with boxes stores its reason, and the silent run after it must
    // print that same text and a line break on standard error.
    for (const bool silent : {false, true}) {
      const PurgewellRun run =
          test::run_purgewell(home, kPurgewell,
                              silent ? std::vector<std::string>{"--path", target.string(), "/S"}
                                     : std::vector<std::string>{"--path", target.string()},
                              {"yes", "ok"}, {}, silent);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.copy_exit_code, std::nullopt) << "started from elsewhere, it needs no copy";
      if (silent) {
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(run.standard_error, reason + "\n");
      } else {
        // The question still comes first, and the refusal follows the answer "yes" in a second
        // box.
        ASSERT_EQ(run.boxes.size(), 2u);
        EXPECT_EQ(run.boxes[0],
                  box("LKLauncher", "Remove Emberwake from:\n" + target.string() + "\n\nContinue?", "yes_no",
                      "question"));
        EXPECT_EQ(*run.boxes[1].find("title"), json::Value("Uninstall failed"));
        reason = *run.boxes[1].find("text")->as_string();
        // Which refusal applies depends on the target. In the first form, the part after the
        // opening bracket is left unchecked.
        EXPECT_TRUE(reason.starts_with("Emberwake cannot be removed from " + target.string() +
                                       ": a system folder or one that holds it (") ||
                    reason == "Emberwake cannot be removed from " + target.string() +
                                  ": the launcher's data folder")
            << reason;
      }
      for (const fs::path& sentinel :
           {game / "sentinel", home.root() / "Documents" / "sentinel", home.root() / "sentinel",
            home.data_root() / "sentinel", home.data_root() / "review" / "sentinel"}) {
        EXPECT_EQ(UninstallerHome::read(sentinel), "stay") << sentinel;
      }
      EXPECT_TRUE(fs::is_symlink(home.root() / "HomeLink"));
      // The record file must keep its exact text: a refused run does not even reformat it.
      EXPECT_EQ(UninstallerHome::read(home.installed_games_files()[3]), games);
      EXPECT_TRUE(UninstallerHome::key_exists(kPlainKey));
      EXPECT_TRUE(UninstallerHome::key_exists(kReviewKey));
    }
  }
  EXPECT_TRUE(test::temp_copy_folders(home).empty());
}

// A record or an uninstall entry that names a folder of the user's never
// lets it go: what names it goes, the folder stays, and the run says so.
TEST_F(PurgewellTest, AFolderWithoutTheGameKeepsItsFilesAndLosesWhatNamesIt) {
  const fs::path mine = home.root() / "My Stuff";
  // One text serves both ways of running: it is the closing box's message, and the silent run's
  // line on standard error.
  const std::string left = "Emberwake was not found in " + mine.string() +
                           ": the folder is left as it is; only the uninstall entries and the launcher's "
                           "records that name it were removed.";
  // The first round removes the record and the keys, so each round writes them again before it
  // starts.
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "with boxes");
    UninstallerHome::write(mine / "notes.txt", "mine");
    UninstallerHome::write(mine / "pics" / "cat.png", "cat");
    UninstallerHome::write(home.installed_games_files()[3], R"({"emberwake":{"installPath":)" +
                                                                json_text(mine.string()) +
                                                                R"(},"other":{"installPath":"/elsewhere"}})");
    UninstallerHome::add_uninstall_key(kPlainKey, mine.string());
    UninstallerHome::add_uninstall_key(kReviewKey, mine.string());
    std::vector<std::string> arguments = {"--path", mine.string()};
    if (silent) arguments.push_back("/S");

    const PurgewellRun run = test::run_purgewell(home, kPurgewell, arguments, {"yes", "ok"}, {}, silent);

    // Unlike a protected folder, which ends with 1, a folder without the game counts as a success:
    // the entries naming it are gone, and that was all there was to remove.
    EXPECT_EQ(run.exit_code, 0);
    if (silent) {
      EXPECT_TRUE(run.boxes.empty());
      EXPECT_EQ(run.standard_error, left + "\n");
    } else {
      EXPECT_EQ(run.boxes, (std::vector<json::Value>{
                               box("LKLauncher", "Remove Emberwake from:\n" + mine.string() + "\n\nContinue?",
                                   "yes_no", "question"),
                               box("Uninstall complete", left, "ok", "none")}));
    }
    EXPECT_EQ(UninstallerHome::read(mine / "notes.txt"), "mine");
    EXPECT_EQ(UninstallerHome::read(mine / "pics" / "cat.png"), "cat");
    EXPECT_EQ(UninstallerHome::read(home.installed_games_files()[3]),
              "{\n  \"other\": {\n    \"installPath\": \"/elsewhere\"\n  }\n}");
    EXPECT_FALSE(UninstallerHome::key_exists(kPlainKey));
    EXPECT_FALSE(UninstallerHome::key_exists(kReviewKey));
  }
}

// The launcher put the game in a folder of its own inside the user's
// folder; the uninstall command removes that one alone.
// A record and an uninstall key that name the game folder through a linked
// folder on the way (an older launcher's, or a player's own link) are found
// and removed: the uninstaller works on the real folder and forgets what
// names it either way; the folder the link points to keeps the user's files.
TEST_F(PurgewellTest, AGameReachedThroughALinkedFolderGoesWithWhatNamesIt) {
  const fs::path disk2 = home.root() / "disk2" / "Games";
  UninstallerHome::write(disk2 / "notes.txt", "mine");
  UninstallerHome::write(disk2 / "Emberwake" / "Emberwake.exe", "game");
  UninstallerHome::write(disk2 / "Emberwake" / "Emberwake_Data" / "level0", "level");
  // Lists both top-level entries and says that the installation made the folder, so the folder
  // itself may go once they are removed.
  const std::string log = R"({"folderMadeByInstall": true, "entries": ["Emberwake.exe", "Emberwake_Data"]})";
  const fs::path games = home.root() / "Games";
  fs::create_directory_symlink(disk2, games);
  // The record, the key and the argument all use this path through the link, while the files
  // really lie under disk2.
  const fs::path recorded = games / "Emberwake";
  for (const bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "silent" : "with boxes");
    // Only the program and the log are written again. In the second round the log still lists
    // Emberwake_Data, which the first round removed, and the run must succeed although that entry
    // is absent.
    UninstallerHome::write(disk2 / "Emberwake" / "Emberwake.exe", "game");
    UninstallerHome::write(disk2 / "Emberwake" / "install-log.json", log);
    UninstallerHome::write(home.installed_games_files()[3],
                           R"({"emberwake":{"installPath":)" + json_text(recorded.string()) + "}}");
    UninstallerHome::add_uninstall_key(kPlainKey, recorded.string());
    std::vector<std::string> arguments = {"--path", recorded.string()};
    if (silent) arguments.push_back("/S");

    const PurgewellRun run = test::run_purgewell(home, kPurgewell, arguments, {"yes", "ok"}, {}, silent);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    if (!silent) {
      ASSERT_EQ(run.boxes.size(), 2u);
      EXPECT_EQ(run.boxes[1], box("Uninstall complete", "Emberwake has been removed.", "ok", "none"));
    }
    // The real folder is gone, but its neighbour notes.txt and the link that led there both
    // remain.
    EXPECT_FALSE(fs::exists(disk2 / "Emberwake"));
    EXPECT_EQ(UninstallerHome::read(disk2 / "notes.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink(games));
    EXPECT_EQ(UninstallerHome::read(home.installed_games_files()[3]), "{}");
    EXPECT_FALSE(UninstallerHome::key_exists(kPlainKey));
  }
}

TEST_F(PurgewellTest, AGameInstalledIntoAFolderOfTheUsersLeavesItsFiles) {
  const fs::path mine = home.root() / "My Stuff";
  UninstallerHome::write(mine / "notes.txt", "mine");
  UninstallerHome::write(mine / "pics" / "cat.png", "cat");
  // The launcher is asked for the user's folder but must make its own inside it, so `folder` is
  // moved there before install() checks for the deployed uninstaller.
  folder = mine / "Emberwake";
  install(mine);

  const PurgewellRun run = run_entry("QuietUninstallString", {});
  EXPECT_EQ(run.copy_exit_code, 0);
  expect_everything_removed();
  EXPECT_EQ(UninstallerHome::read(mine / "notes.txt"), "mine");
  EXPECT_EQ(UninstallerHome::read(mine / "pics" / "cat.png"), "cat");
}

// A link inside a folder the installation made goes as a link; a link the
// user put beside the game's files is no entry of the installation's and
// stays, and the silent run says how many entries stayed and where.
// The launcher decides on the real folder and records it: a chosen folder
// that is a link to the user's folder, or one holding another program of
// the family, gets the game in a folder of its own, and the registered
// uninstall leaves every file of the user's as it was.
TEST_F(PurgewellTest, ALinkedOrLookAlikeChosenFolderKeepsEveryFileOfTheUsers) {
  // `name` also serves as the folder's name on disk, so it must be a valid file name and differ
  // between the cases. `files` are the user's files, which must come through unchanged.
  struct Case {
    const char* name;
    bool linked;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"a link to the user's folder", true, {"notes.txt", "pics/cat.png"}},
      {"another game of the family", false, {"EmbercoreTactics.exe", "tactics/level.bin", "save.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path mine = home.root() / c.name;
    // Each file's content includes its own name, such as "kept: notes.txt", so a file that was
    // swapped or overwritten would be noticed.
    for (const std::string& file : c.files)
      UninstallerHome::write(mine / file, "kept: " + file);
    fs::path chosen = mine;
    if (c.linked) {
      chosen = home.root() / (std::string(c.name) + " link");
      fs::create_directory_symlink(mine, chosen);
    }
    // The real path is what the launcher is expected to use and record, so links on the way are
    // resolved here too. canonical needs an existing folder, which is why the files are written
    // first.
    folder = fs::canonical(mine) / "Emberwake";
    install(chosen);

    const PurgewellRun run = run_entry("QuietUninstallString", {});
    EXPECT_EQ(run.copy_exit_code, 0);
    expect_everything_removed();
    // Counts regular files alone. The first case expects 2, notes.txt and pics/cat.png; the folder
    // pics is not counted, and a leftover of the game would make it 3.
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(mine); it != fs::recursive_directory_iterator(); ++it)
      entries += it->is_regular_file() ? 1U : 0U;
    EXPECT_EQ(entries, c.files.size());
    for (const std::string& file : c.files)
      EXPECT_EQ(UninstallerHome::read(mine / file), "kept: " + file) << file;
  }
}

TEST_F(PurgewellTest, LinksInsideTheGameFolderAreRemovedNotFollowed) {
  install();
  UninstallerHome::write(home.root() / "Outside" / "sentinel", "stay");
  UninstallerHome::write(home.root() / "outside-file", "stay");
  // This link lies inside Emberwake_Data, which the installation wrote, so it goes together with
  // that folder. The next two lie at the top level and are not in the install log; they are the "2
  // entries" that the closing box reports.
  fs::create_directory_symlink(home.root() / "Outside", folder / "Emberwake_Data" / "to-outside");
  fs::create_symlink(home.root() / "outside-file", folder / "to-file");
  fs::create_directory_symlink(home.root(), folder / "to-home");

  const PurgewellRun run = run_entry("UninstallString", {"yes", "ok"});
  EXPECT_EQ(run.copy_exit_code, 0);
  EXPECT_EQ(run.boxes,
            (std::vector<json::Value>{confirmation(),
                                      box("Uninstall complete",
                                          "Emberwake has been removed.\n2 entries that the installation did "
                                          "not write were kept in " +
                                              folder.string() + ".",
                                          "ok", "none")}));
  // The folder stays because it still holds the two links, so only what names it is checked as
  // removed, and the game's own entries are checked one by one.
  expect_what_names_it_removed();
  for (const char* gone : {"Emberwake.exe", "Emberwake_Data", "uninstall", "install-log.json"})
    EXPECT_FALSE(fs::exists(folder / gone)) << gone;
  EXPECT_TRUE(fs::is_symlink(folder / "to-file"));
  EXPECT_TRUE(fs::is_symlink(folder / "to-home"));
  // The targets must be unharmed whether their link was removed or kept.
  EXPECT_EQ(UninstallerHome::read(home.root() / "Outside" / "sentinel"), "stay");
  EXPECT_EQ(UninstallerHome::read(home.root() / "outside-file"), "stay");
}

// The removal stops at a file system mounted in the game folder, inside it
// or on one of its own entries: the run happens in a mount namespace of its
// own (unshare), where the test's folder outside is bind-mounted there.
TEST_F(PurgewellTest, AMountInTheGameFolderKeepsItsFiles) {
  const fs::path outside = home.root() / "Outside";
  UninstallerHome::write(outside / "sentinel", "stay");
  install();
  // "Saves" has to come last: its run succeeds and takes the uninstaller and the key away, while
  // the two before it fail and leave both in place for the next round.
  for (const char* mounted : {"Emberwake_Data/mounted", "Emberwake_Data", "Saves"}) {
    const fs::path point = folder / mounted;
    // An earlier round may already have removed part of Emberwake_Data, so the mount point is made
    // anew where needed.
    fs::create_directories(point);
    // With sh -c, the words after the script become $0, $1 and so on: here the outside folder, the
    // mount point, the uninstaller and the game folder. exec puts the uninstaller in the shell's
    // place, so the exit code seen is its own, and 99 is kept for a mount that failed.
    const std::string script = R"(mount --bind "$0" "$1" || exit 99; exec "$2" --path "$3" /S)";
    const PurgewellRun run =
        test::run_purgewell(home, "unshare",
                            {"--mount", "--propagation", "private", "--", "sh", "-c", script,
                             outside.string(), point.string(), kPurgewell.string(), folder.string()},
                            {}, {}, true);
    // Without the right to mount, the round would prove nothing, so the test is skipped instead of
    // failed.
    if (run.exit_code == 99 || run.standard_error.find("unshare") != std::string::npos)
      GTEST_SKIP() << "mounting needs CAP_SYS_ADMIN in a mount namespace of its own: " << run.standard_error;
    // The mount shows the outside folder's own files, so a removal that went on into it would
    // delete this one.
    EXPECT_EQ(UninstallerHome::read(outside / "sentinel"), "stay") << mounted;
    if (std::string_view(mounted) == "Saves") {
      // No entry of the installation's: it stays as the user's, and the
      // game goes around it.
      EXPECT_EQ(run.exit_code, 0) << run.standard_error;
      EXPECT_EQ(run.standard_error,
                "1 entry that the installation did not write was kept in " + folder.string() + ".\n");
      EXPECT_FALSE(fs::exists(folder / "uninstall"));
      EXPECT_FALSE(UninstallerHome::key_exists(kPlainKey));
      continue;
    }
    // A mount within an entry of the installation's makes the run fail. The uninstaller and its
    // key then remain, so the same command can be used again.
    EXPECT_EQ(run.exit_code, 1) << mounted;
    EXPECT_TRUE(fs::exists(folder / "uninstall")) << mounted << ": kept for another try";
    EXPECT_TRUE(UninstallerHome::key_exists(kPlainKey)) << mounted;
    // The next run finds the game's own program again.
    UninstallerHome::write(folder / "Emberwake.exe", "game");
  }
}

// An immutable file cannot be deleted even by root until the flag is cleared. The result is false
// when chattr cannot be started as well as when it reports an error, and the caller then skips the
// test.
bool set_immutable(const fs::path& file, bool immutable) {
  Result<platform::ProcessOutcome> run =
      platform::run_process({.program = "chattr", .arguments = {immutable ? "+i" : "-i", file.string()}});
  return run && run->exit_code == 0;
}

TEST_F(PurgewellTest, AFolderThatCannotBeRemovedKeepsEverythingForARetry) {
  install();
  // The file lies inside an entry the installation wrote, so the removal has to try it; at the top
  // level it would merely be kept as the user's.
  const fs::path locked = folder / "Emberwake_Data" / "locked.dat";
  UninstallerHome::write(locked, "in use");
  if (!set_immutable(locked, true)) GTEST_SKIP() << "this file system cannot hold a file in place";
  const PurgewellRun failed = run_entry("UninstallString", {"yes", "ok"});
  // Unlocked before any check, because a failed assertion would end the test with a file in the
  // home that cannot be deleted.
  const bool unlocked = set_immutable(locked, false);
  ASSERT_TRUE(unlocked);
  // The hand-over itself worked, hence 0 here; the failure belongs to the copy, which ends with 1
  // and names the file in its box.
  EXPECT_EQ(failed.exit_code, 0);
  EXPECT_EQ(failed.copy_exit_code, 1);
  EXPECT_EQ(failed.boxes,
            (std::vector<json::Value>{
                confirmation(), box("Uninstall failed",
                                    "failed to remove install folder: failed to remove " + locked.string() +
                                        ": Operation not permitted (os error 1)",
                                    "ok", "none")}));
  EXPECT_TRUE(fs::exists(folder / "uninstall")) << "the list of programs can start it again";
  EXPECT_TRUE(UninstallerHome::key_exists(kPlainKey));
  EXPECT_TRUE(UninstallerHome::key_exists(kReviewKey));
  EXPECT_TRUE(UninstallerHome::key_exists(launcher_game_key("emberwake")));
  EXPECT_TRUE(fs::exists(trace_folder()));
  for (const fs::path& file : home.installed_games_files()) {
    EXPECT_NE(UninstallerHome::read(file).value_or("").find("emberwake"), std::string::npos) << file;
  }

  // Goes through the registered command again, which works only because the failed run left the
  // uninstaller and its key in place.
  const PurgewellRun retry = run_entry("UninstallString", {"yes", "ok"});
  EXPECT_EQ(retry.copy_exit_code, 0);
  expect_everything_removed();
}

TEST_F(PurgewellTest, WhereTheProgramRunsFrom) {
  struct Case {
    const char* name;
    bool from_the_folder;
    std::vector<std::string> arguments;  // "{}" stands for the folder
    bool copied;
  };
  // A "--path" without a value acts as if it were absent: the program's own folder is meant.
  // Whether a copy is made depends on where the program lies, not on how the folder was named.
  const Case cases[] = {
      {"inside, \"--path\" last: the program's folder", true, {"/S", "--path"}, true},
      {"inside, no \"--path\"", true, {"--quiet"}, true},
      {"inside the folder that \"--path\" names", true, {"--path", "{}", "/S"}, true},
      {"elsewhere, with \"--path\"", false, {"--path", "{}", "/S"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round builds a small game by hand in place of an installation. The log lists the
    // program alone, yet the folder must vanish, so the uninstaller and the log beside it do not
    // count as files of the user's.
    UninstallerHome::write(folder / "Emberwake.exe", "game");
    UninstallerHome::write(folder / "install-log.json", kGameOnlyLog);
    UninstallerHome::add_uninstall_key(kPlainKey, folder.string());
    const fs::path program = c.from_the_folder ? folder / "uninstall" : kPurgewell;
    if (c.from_the_folder) fs::copy_file(kPurgewell, program, fs::copy_options::overwrite_existing);
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments) {
      if (argument == "{}") argument = folder.string();
    }
    const fs::path copy_folder = home.temp() / "lklauncher-purgewell";
    // Removes the copy of the round before; otherwise the last case, which expects none, would
    // find an old one.
    ASSERT_TRUE(platform::remove_tree(copy_folder).complete());

    const PurgewellRun run = test::run_purgewell(home, program, arguments, {});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.copy_exit_code, c.copied ? std::optional<int>(0) : std::nullopt);
    EXPECT_EQ(fs::exists(copy_folder / "uninstall"), c.copied);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(UninstallerHome::key_exists(kPlainKey));
  }
}

// Nothing is installed and the folder never existed. That is treated as a game already removed:
// the question and the closing box appear as usual, and the record and the key go.
TEST_F(PurgewellTest, AFolderAlreadyGoneStillLosesItsRecordsAndEntries) {
  const std::string record = R"({"emberwake":{"installPath":)" + json_text(folder.string()) + "}}";
  UninstallerHome::write(home.installed_games_files()[0], record);
  UninstallerHome::add_uninstall_key(kPlainKey, folder.string());
  const PurgewellRun run = test::run_purgewell(home, kPurgewell, {"--path", folder.string()}, {"yes", "ok"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(run.boxes.back(), box("Uninstall complete", "Emberwake has been removed.", "ok", "none"));
  EXPECT_EQ(UninstallerHome::read(home.installed_games_files()[0]), "{}");
  EXPECT_FALSE(UninstallerHome::key_exists(kPlainKey));
}

// The copy starts removing only once the first instance has ended.
TEST_F(PurgewellTest, TheCopyWaitsForTheFirstInstance) {
  UninstallerHome::write(folder / "Emberwake.exe", "game");
  UninstallerHome::write(folder / "install-log.json", kGameOnlyLog);
  // A sleeping process plays the first instance, so the test decides when it ends. Sixty seconds
  // is far longer than the test needs.
  Result<platform::ChildProcess> first = platform::ChildProcess::start(
      {.program = "sleep", .arguments = {"60"}, .output = platform::OutputMode::Null});
  ASSERT_TRUE(first);
  // Starts the program directly with the arguments of a temporary copy, "--wait-pid" naming the
  // process that has to end first.
  platform::ProcessOptions options{.program = kPurgewell,
                                   .arguments = {"--from-temp", "--path", folder.string(), "/S", "--wait-pid",
                                                 std::to_string(first->id())},
                                   .environment = home.child_environment(),
                                   .output = platform::OutputMode::Null};
  Result<platform::ChildProcess> copy = platform::ChildProcess::start(options);
  ASSERT_TRUE(copy);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // long enough for a copy that does not wait
  EXPECT_TRUE(fs::exists(folder / "Emberwake.exe"));
  EXPECT_TRUE(platform::is_process_alive(copy->id()));

  // Both steps are needed: a killed child keeps its process id until its parent has waited for it,
  // so without the wait the copy could still see it as present.
  ASSERT_TRUE(first->kill());
  ASSERT_TRUE(first->wait());
  Result<platform::ProcessOutcome> ended = copy->wait({.timeout = std::chrono::seconds(30)});
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exit_code, 0);
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(PurgewellTest, ACopyThatCannotBeMadeRemovesNothing) {
  install();
  // A folder below a regular file cannot be created. The system answers with "Not a directory",
  // error 20 on Linux, and the uninstaller must pass that text on.
  const fs::path not_a_folder = home.root() / "temp-is-a-file";
  UninstallerHome::write(not_a_folder, "x");
  for (const bool silent : {false, true}) {
    auto [program, arguments] = test::split_command(command("UninstallString"));
    if (silent) arguments.emplace_back("/S");
    // One answer is enough: the copy is attempted before the question is asked, so the failure is
    // the only box.
    const PurgewellRun run = test::run_purgewell(home, program, arguments, {"ok"},
                                                 {{"TMPDIR", (not_a_folder / "tmp").string()}}, silent);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.copy_exit_code, std::nullopt);
    if (silent) {
      EXPECT_TRUE(run.boxes.empty());
      EXPECT_EQ(run.standard_error, "Not a directory (os error 20)\n") << "a silent run says why it stopped";
    } else {
      ASSERT_EQ(run.boxes.size(), 1u);
      EXPECT_EQ(*run.boxes[0].find("title"), json::Value("Uninstall failed"));
      EXPECT_EQ(*run.boxes[0].find("text"), json::Value("Not a directory (os error 20)"));
    }
    // The first round must leave everything in place, not least because the second starts the same
    // registered command from the same folder.
    expect_nothing_removed();
  }
}

}  // namespace
}  // namespace lk
