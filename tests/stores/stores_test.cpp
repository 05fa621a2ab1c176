/*
 * Exercises the settings and installed-games stores within one process, on real files in a fresh
 * temporary folder per test. Tests put raw bytes in place with write, call the store functions,
 * then compare both the returned records and the bytes left on disk. The recurring rule is that a
 * change to an unusable store first moves the old file to a ".unreadable-" name and then writes a
 * good one. Threaded tests check that this and the saving of records hold when changes overlap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "debug_log/debug_log.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "stores/store_file.h"
#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using text::path_to_utf8;
using text::utf8_to_path;

#ifdef _WIN32
// Windows reports a missing parent folder with a code of its own, while POSIX uses the same code
// as for a missing file.
constexpr int kNoSuchFolder = 3;  // ERROR_PATH_NOT_FOUND
#else
constexpr int kNoSuchFolder = 2;  // ENOENT
#endif

// Compared as a whole string, so indentation, member order and the lack of a final newline all
// count; adding or moving a settings field means changing this text.
const std::string kDefaultSettingsText =
    "{\n  \"language\": \"ko\",\n  \"autoLogin\": false,\n  \"autoStart\": false,\n"
    "  \"defaultInstallPath\": \"\",\n  \"downloadLimitMbps\": 0,\n  \"maxConcurrentDownloads\": 1,\n"
    "  \"minimizeToTray\": true\n}";

class StoresTest : public testing::Test {
 protected:
  void SetUp() override {
    config.mode = "live";
    config.data_dir = data.path() / "LKLauncher";
    // The stores do not create their data folder: a write into a missing one fails, as a later
    // test shows.
    fs::create_directories(config.data_dir);
    // The uninstall-entry fallback reads the registry emulation kept below
    // XDG_DATA_HOME: every test gets its own, empty one.
    ASSERT_TRUE(platform::set_environment("XDG_DATA_HOME", data.path().string()));
  }

  // Binary mode keeps "\n" from becoming "\r\n" on Windows. The temporary stream closes at the end
  // of the statement, so the bytes are in the file before the next call.
  void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // The "<missing>" text keeps a failed read apart from an empty file, and lets a text search run
  // even when the file does not exist.
  std::string read(const fs::path& path) { return platform::read_file(path).value_or("<missing>"); }
  std::vector<std::string> set_aside_files(const std::string& name) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(config.data_dir)) {
      const std::string file = path_to_utf8(entry.path().filename());
      // rfind from position 0 can match only at the start of the name, so this is a prefix test.
      if (file.rfind(name + ".unreadable-", 0) == 0) found.push_back(file);
    }
    return found;
  }

  // The fixed version and empty executable path reappear in the exact file text that the removal
  // test expects; change them together.
  static records::InstalledGameInfo game(std::string id, std::string folder) {
    records::InstalledGameInfo info;
    info.game_id = std::move(id);
    info.install_path = std::move(folder);
    info.installed_version = "1.2.3";
    info.executable_path = "";
    return info;
  }

  test::TempDir data;
  AppConfig config;
};

TEST_F(StoresTest, MissingSettingsFileGivesTheDefaultsAndStaysMissing) {
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  ASSERT_TRUE(settings);
  EXPECT_EQ(records::serialize_launcher_config_pretty(*settings), kDefaultSettingsText);
  // A read must not write the defaults back.
  EXPECT_FALSE(fs::exists(launcher_config_path(config)));
}

TEST_F(StoresTest, SettingsAreWrittenPrettyWithTheLanguageForced) {
  records::LauncherConfig settings = default_launcher_config();
  settings.language = "en";
  settings.minimize_to_tray = false;
  ASSERT_TRUE(write_launcher_config(config, settings));
  const std::string text = read(launcher_config_path(config));
  EXPECT_EQ(text.find("\"en\""), std::string::npos);
  EXPECT_NE(text.find("{\n  \"language\": \"ko\",\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  \"minimizeToTray\": false\n}"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '}');

  // Written past the store's own writer, so that "en" really is in the file and the read itself
  // has to turn it into "ko". The extra member "x" must not make the file unusable.
  write(launcher_config_path(config), R"({"language":"en","autoLogin":true,"autoStart":false,
    "defaultInstallPath":"D:\\Games","downloadLimitMbps":5,"maxConcurrentDownloads":2,"minimizeToTray":true,"x":1})");
  Result<records::LauncherConfig> read_back = read_launcher_config(config);
  ASSERT_TRUE(read_back);
  EXPECT_EQ(read_back->language, "ko");
  EXPECT_EQ(read_back->default_install_path, "D:\\Games");
}

struct BadSettingsCase {
  std::string content;
  std::string error;
};

TEST_F(StoresTest, UnusableSettingsFailReadsAndAreSetAsideBeforeAWrite) {
  // Each case fails at a different point: valid JSON without a required field, noticed at the
  // closing brace in column 2; a byte order mark, which the parser does not skip; and bytes that
  // are not UTF-8, refused as text.
  const BadSettingsCase cases[] = {
      {"{}", "missing field `language` at line 1 column 2"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"\xff\xfe", "stream did not contain valid UTF-8"},
  };
  for (const BadSettingsCase& c : cases) {
    // Empties the folder between cases; otherwise the copy from the first case would make the
    // count in the second case 2.
    fs::remove_all(config.data_dir);
    fs::create_directories(config.data_dir);
    write(launcher_config_path(config), c.content);
    Result<records::LauncherConfig> settings = read_launcher_config(config);
    ASSERT_FALSE(settings) << c.content;
    EXPECT_EQ(settings.error().message(), c.error);

    ASSERT_TRUE(write_launcher_config(config, default_launcher_config()));
    EXPECT_EQ(read(launcher_config_path(config)), kDefaultSettingsText);
    const std::vector<std::string> kept = set_aside_files("launcher-config.json");
    ASSERT_EQ(kept.size(), 1u) << c.content;
    EXPECT_EQ(read(config.data_dir / kept[0]), c.content) << "the user's file is kept whole";
  }
}

TEST_F(StoresTest, SettingAsideIsWrittenToTheDebugLog) {
  ASSERT_TRUE(set_debug_marker(config, true));
  // Valid JSON of the wrong shape: the store needs an object at the top, and the logged reason
  // says so.
  write(installed_games_path(config), "[]");
  ASSERT_TRUE(save_installed_game(config, game("emberwake", "/g")));
  const std::vector<std::string> kept = set_aside_files("installed-games.json");
  ASSERT_EQ(kept.size(), 1u);
  const std::string log = read(debug_log_path(config));
  // The search starts at the closing bracket, so what stands before it in the log line is left
  // open, while the file, the new name and the reason must match.
  EXPECT_NE(log.find("] [store.set_aside] file=" + installed_games_path(config).string() +
                     ", kept_as=" + kept[0] + ", reason=invalid type: sequence, expected a map"),
            std::string::npos)
      << log;
}

// A data folder named outside ASCII (a user's name, a chosen folder): the
// stores, their lock files, the set-aside copies and the debug log all live
// there, and the paths that the records carry come back naming the same
// folders.
TEST_F(StoresTest, StoresLiveInAFolderNamedOutsideAscii) {
  config.data_dir = data.path() / utf8_to_path("Émberwake ✓ 漢字");
  fs::create_directories(config.data_dir);
  ASSERT_TRUE(set_debug_marker(config, true));
  const fs::path games = data.path() / utf8_to_path("Игры 🔥");
  fs::create_directories(games / utf8_to_path("Emberwake ✓"));

  records::LauncherConfig settings = default_launcher_config();
  // Records carry paths as UTF-8 text. On Windows, path::string() would use the system's narrow
  // encoding, which may be unable to hold these names.
  settings.default_install_path = path_to_utf8(games);
  ASSERT_TRUE(write_launcher_config(config, settings));
  Result<records::LauncherConfig> settings_back = read_launcher_config(config);
  ASSERT_TRUE(settings_back) << settings_back.error().chain();
  EXPECT_EQ(settings_back->default_install_path, path_to_utf8(games));

  const std::string game_folder = path_to_utf8(games / utf8_to_path("Emberwake ✓"));
  ASSERT_TRUE(save_installed_game(config, game("emberwake", game_folder)));
  Result<std::optional<records::InstalledGameInfo>> found = read_installed_game(config, "emberwake");
  ASSERT_TRUE(found) << found.error().chain();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->install_path, game_folder);
  // Equal text is not enough: converted back to a path, it must still name the folder on disk.
  EXPECT_TRUE(fs::is_directory(utf8_to_path((*found)->install_path)));

  write(launcher_config_path(config), "[1]");
  ASSERT_TRUE(write_launcher_config(config, settings));
  const std::vector<std::string> kept = set_aside_files("launcher-config.json");
  ASSERT_EQ(kept.size(), 1u);
  // The copy's name is UTF-8 text too, so it goes through utf8_to_path before it is joined to the
  // folder.
  EXPECT_EQ(read(config.data_dir / utf8_to_path(kept[0])), "[1]");
  const std::string log = read(debug_log_path(config));
  EXPECT_NE(log.find("] [store.set_aside] file=" + path_to_utf8(launcher_config_path(config)) +
                     ", kept_as=" + kept[0] + ", reason="),
            std::string::npos)
      << log;
}

TEST_F(StoresTest, EverySetAsideCopyIsKeptUnderAStampedName) {
  // Two unusable files replaced at once (within one time stamp): neither
  // user's file may be lost to the other's rename.
  const std::string first = "{\"language\":";
  // The two contents differ so that each copy can be told from the other.
  const std::string second = "[1]";
  write(launcher_config_path(config), first);
  ASSERT_TRUE(write_launcher_config(config, default_launcher_config()));
  write(launcher_config_path(config), second);
  ASSERT_TRUE(write_launcher_config(config, default_launcher_config()));
  const std::vector<std::string> kept = set_aside_files("launcher-config.json");
  ASSERT_EQ(kept.size(), 2u);
  std::set<std::string> contents;
  // Eight digits, "T", six digits and three digits of a second make the stamp; the optional "-"
  // and number leave room for a second copy with the same stamp.
  const std::regex stamped(R"(launcher-config\.json\.unreadable-\d{8}T\d{6}\.\d{3}Z(-\d+)?)");
  for (const std::string& name : kept) {
    EXPECT_TRUE(std::regex_match(name, stamped)) << name;
    contents.insert(read(config.data_dir / name));
  }
  // Directory order is unspecified, hence a set. Two copies of the same content would shrink it to
  // one element and fail.
  EXPECT_EQ(contents, (std::set<std::string>{first, second}));
  EXPECT_EQ(read(launcher_config_path(config)), kDefaultSettingsText);
}

TEST_F(StoresTest, ConcurrentSettingsWritersSetAsideTheBadFileOnce) {
  const std::string bad = "not settings";
  write(launcher_config_path(config), bad);
  constexpr int kWriters = 8;
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    // i is captured by value because the loop changes it while the threads run.
    writers.emplace_back([this, i] {
      records::LauncherConfig settings = default_launcher_config();
      // Adding 1 keeps every writer's limit away from 0, the default.
      settings.download_limit_mbps = static_cast<std::uint32_t>(i + 1);
      EXPECT_TRUE(write_launcher_config(config, settings));
    });
  }
  for (std::thread& writer : writers)
    writer.join();
  const std::vector<std::string> kept = set_aside_files("launcher-config.json");
  ASSERT_EQ(kept.size(), 1u) << "only the user's file is set aside, never a writer's";
  EXPECT_EQ(read(config.data_dir / kept[0]), bad);
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  ASSERT_TRUE(settings) << settings.error().chain();
  EXPECT_GE(settings->download_limit_mbps, 1u);
}

TEST_F(StoresTest, AFileGoneBeforeItsSetAsideNeedsNoCopyAndIsNoFailure) {
  ASSERT_TRUE(set_debug_marker(config, true));
  // Called directly with no file present, which is the state left when another writer has moved
  // the file first. The note then reports neither an error nor a kept name, and log_set_aside has
  // nothing to record.
  const SetAsideNote note = set_aside_unreadable_store(launcher_config_path(config), "expected value");
  EXPECT_FALSE(note.failed()) << note.error;
  EXPECT_FALSE(note.kept_as);
  log_set_aside(config, note);
  EXPECT_EQ(read(debug_log_path(config)).find("store.set_aside"), std::string::npos);
  EXPECT_TRUE(set_aside_files("launcher-config.json").empty());
}

TEST_F(StoresTest, ChangesLeaveALockFileBesideTheStoreAndReadsNeedNone) {
  ASSERT_TRUE(write_launcher_config(config, default_launcher_config()));
  ASSERT_TRUE(save_installed_game(config, game("emberwake", "/g")));
  // The lock files stay after the change is done, so their presence does not mean that a change is
  // under way.
  EXPECT_TRUE(fs::is_regular_file(config.data_dir / "launcher-config.json.lock"));
  EXPECT_TRUE(fs::is_regular_file(config.data_dir / "installed-games.json.lock"));

  // A data folder that has gone: reads answer as for a missing file.
  config.data_dir = data.path() / "gone";
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  ASSERT_TRUE(settings) << settings.error().chain();
  EXPECT_EQ(records::serialize_launcher_config_pretty(*settings), kDefaultSettingsText);
  Result<std::optional<records::InstalledGameInfo>> found = read_installed_game(config, "emberwake");
  ASSERT_TRUE(found) << found.error().chain();
  EXPECT_FALSE(found->has_value());
  // With no folder there is no record to remove, so the wanted state already holds and the call
  // succeeds. The settings write below has data to store and must report the failure.
  EXPECT_TRUE(remove_installed_game(config, "emberwake"));
  Result<void> written = write_launcher_config(config, default_launcher_config());
  ASSERT_FALSE(written);
  // The expected text is built from the platform's own error code, so no system wording is fixed
  // in the test.
  EXPECT_EQ(written.error().message(), platform::os_error(kNoSuchFolder).message());
  EXPECT_FALSE(fs::exists(config.data_dir));
}

TEST_F(StoresTest, GoodSettingsAreReplacedWithoutASetAsideCopy) {
  ASSERT_TRUE(write_launcher_config(config, default_launcher_config()));
  // The first write finds no file; only this one replaces a good file.
  ASSERT_TRUE(write_launcher_config(config, default_launcher_config()));
  EXPECT_TRUE(set_aside_files("launcher-config.json").empty());
}

TEST_F(StoresTest, GamesAreSavedReadAndRemovedByExactKey) {
  ASSERT_TRUE(save_installed_game(config, game("emberwake", "/games/a")));
  ASSERT_TRUE(save_installed_game(config, game("other", "/games/b")));
  Result<std::optional<records::InstalledGameInfo>> found = read_installed_game(config, "emberwake");
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->install_path, "/games/a");
  // Differs from the saved key only in its first letter's case. An unknown key is an empty
  // optional, not an error.
  Result<std::optional<records::InstalledGameInfo>> by_case = read_installed_game(config, "Emberwake");
  ASSERT_TRUE(by_case);
  EXPECT_FALSE(by_case->has_value());

  ASSERT_TRUE(remove_installed_game(config, "emberwake"));
  EXPECT_EQ(read(installed_games_path(config)),
            "{\n  \"other\": {\n    \"gameId\": \"other\",\n    \"installPath\": \"/games/b\",\n"
            "    \"installedVersion\": \"1.2.3\",\n    \"executablePath\": \"\"\n  }\n}");
}

TEST_F(StoresTest, RemoveWithoutAFileCreatesNothing) {
  ASSERT_TRUE(remove_installed_game(config, "emberwake"));
  // Without a file, a remove leaves none behind; only an existing unusable file is turned into
  // "{}".
  EXPECT_FALSE(fs::exists(installed_games_path(config)));
}

TEST_F(StoresTest, MalformedGamesFileCountsAsEmptyAndIsSetAsideBeforeASave) {
  // The JSON parses, but the entry has only three of the four members that a saved record has.
  // That one entry makes the whole file count as empty, where unusable settings would fail the
  // read.
  const std::string malformed =
      R"({"emberwake":{"gameId":"emberwake","installPath":"/g","installedVersion":"1"}})";
  write(installed_games_path(config), malformed);
  Result<std::optional<records::InstalledGameInfo>> found = read_installed_game(config, "emberwake");
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->has_value());

  ASSERT_TRUE(save_installed_game(config, game("other", "/games/b")));
  Result<std::optional<records::InstalledGameInfo>> other = read_installed_game(config, "other");
  ASSERT_TRUE(other && other->has_value());
  const std::vector<std::string> kept = set_aside_files("installed-games.json");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read(config.data_dir / kept[0]), malformed);
}

TEST_F(StoresTest, MalformedGamesFileBecomesEmptyObjectOnRemove) {
  write(installed_games_path(config), "not json");
  ASSERT_TRUE(remove_installed_game(config, "emberwake"));
  // The file is rewritten although the asked game was never found in it, so later reads meet a
  // valid empty store.
  EXPECT_EQ(read(installed_games_path(config)), "{}");
  EXPECT_EQ(set_aside_files("installed-games.json").size(), 1u);
}

TEST_F(StoresTest, UnreadableGamesFileFailsEveryOperation) {
  // The byte 0xFF cannot occur in UTF-8. Unlike malformed JSON, which counts as empty, text that
  // cannot be decoded stops reads, saves and removes alike, and the file keeps its bytes.
  write(installed_games_path(config), "{\"a\":\"\xff\"}");
  Result<std::optional<records::InstalledGameInfo>> found = read_installed_game(config, "a");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message(), "stream did not contain valid UTF-8");
  EXPECT_FALSE(save_installed_game(config, game("a", "/x")));
  EXPECT_FALSE(remove_installed_game(config, "a"));
  EXPECT_EQ(read(installed_games_path(config)), "{\"a\":\"\xff\"}");
}

TEST_F(StoresTest, ConcurrentSavesLoseNoRecord) {
  constexpr int kWriters = 8;
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([this, i] {
      // A save has to keep the records already in the file. If two threads both started from
      // {game0}, one writing {game0, game1} and the other {game0, game2}, the later write would
      // drop a record; changes must therefore take turns.
      EXPECT_TRUE(save_installed_game(config, game("game" + std::to_string(i), "/g" + std::to_string(i))));
    });
  }
  // All threads must be finished before the checks, or a record still being saved would look lost.
  for (std::thread& writer : writers)
    writer.join();
  for (int i = 0; i < kWriters; ++i) {
    Result<std::optional<records::InstalledGameInfo>> found =
        read_installed_game(config, "game" + std::to_string(i));
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->has_value()) << i;
  }
}

}  // namespace
}  // namespace lk
