/*
 * Checks the game's uninstall entry in the registry from its parts up to the full round trip. The
 * first tests cover pure functions: the key paths for a mode, the values to write and the parsing
 * of a reg query listing. The fixture tests then write, read and delete entries through the reg
 * tool, with a mode key that is tried before the live key. The last two make reg unable to start
 * or refuse, and look for the outcome in the debug log, because registering reports no error to
 * its caller.
 */
#include "game/lookup/uninstall_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_log/debug_log.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/system_tools.h"
#include "stores/installed_games_store.h"
#include "support/temp_dir.h"
#include "support/test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

const std::string kLiveKey =
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Emberwake";

// The mode picks the registry key, and data_dir is where the fixture tests keep the
// installed-games file and the log. Tests that only build keys or values pass a dummy folder.
AppConfig config_in_mode(std::string mode, const fs::path& data_dir) {
  AppConfig config;
  config.mode = std::move(mode);
  config.data_dir = data_dir;
  return config;
}

TEST(UninstallKeyPathsTest, ModeKeyFirstThenTheLiveKey) {
  EXPECT_EQ(uninstall_key_paths(config_in_mode("live", "/d")), std::vector<std::string>{kLiveKey});
  // The order is the search order for reading: the mode's own key has to come before the live one,
  // or a review installation would be hidden by a live one.
  EXPECT_EQ(uninstall_key_paths(config_in_mode("review", "/d")),
            (std::vector<std::string>{kLiveKey + "_review", kLiveKey}));
  // Only the exact text "live" selects the bare key. "Live" gets the suffix "_Live", and an empty
  // mode still gets the underscore.
  EXPECT_EQ(uninstall_key_paths(config_in_mode("Live", "/d")).front(), kLiveKey + "_Live");
  EXPECT_EQ(uninstall_key_paths(config_in_mode("", "/d")).front(), kLiveKey + "_");
}

// Folders in the host's own form; the uninstaller is the program copied in.
#ifdef _WIN32
const char* const kFolder = "C:\\Games\\Ember wake\\";
// kFolder ends in a separator and kBareFolder does not, yet both must give exactly one separator
// before the program name. The quotes keep the blank in "Ember wake" from splitting the command
// line.
const char* const kUninstaller = "\"C:\\Games\\Ember wake\\uninstall.exe\"";
const char* const kBareFolder = "D:\\Emberwake";
const char* const kBareUninstaller = "\"D:\\Emberwake\\uninstall.exe\"";
#else
const char* const kFolder = "/games/Ember wake/";
const char* const kUninstaller = "\"/games/Ember wake/uninstall\"";
const char* const kBareFolder = "/opt/Emberwake";
const char* const kBareUninstaller = "\"/opt/Emberwake/uninstall\"";
#endif

TEST(UninstallEntryValuesTest, SevenValuesInOrder) {
  // InstallLocation keeps the trailing separator as given, while the uninstall command is built
  // from the folder and quoted.
  const UninstallEntryInput input{"Emberwake", "1.4.0", kFolder, 3072, "20261221"};
  const std::vector<UninstallValue> values = uninstall_entry_values(config_in_mode("review", "/d"), input);
  const std::vector<UninstallValue> expected{
      {"DisplayName", "REG_SZ", "Emberwake (REVIEW)"},
      {"DisplayVersion", "REG_SZ", "1.4.0"},
      {"InstallLocation", "REG_SZ", kFolder},
      {"UninstallString", "REG_SZ", kUninstaller},
      {"QuietUninstallString", "REG_SZ", std::string(kUninstaller) + " /S"},
      {"InstallDate", "REG_SZ", "20261221"},
      {"EstimatedSize", "REG_DWORD", "3072"},
  };
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].name, expected[i].name);
    EXPECT_EQ(values[i].type, expected[i].type);
    EXPECT_EQ(values[i].data, expected[i].data) << values[i].name;
  }
  // Live mode adds no mode label to the display name. Indexes 3 and 6 are UninstallString and
  // EstimatedSize in the order checked above.
  const UninstallEntryInput live{"Emberwake", "0.0.0", kBareFolder, 0, "20260101"};
  const std::vector<UninstallValue> live_values = uninstall_entry_values(config_in_mode("live", "/d"), live);
  EXPECT_EQ(live_values[0].data, "Emberwake");
  EXPECT_EQ(live_values[3].data, kBareUninstaller);
  EXPECT_EQ(live_values[6].data, "0");
  // A REG_DWORD holds 32 bits, so larger sizes are capped at 4294967295. Plain truncation would
  // turn 5 << 32 into 0, since its low 32 bits are all zero.
  const UninstallEntryInput huge{"Emberwake", "1", "D:\\E", 5ull << 32, "20260101"};
  EXPECT_EQ(uninstall_entry_values(config_in_mode("live", "/d"), huge)[6].data, "4294967295");
}

struct QueryCase {
  std::string name;
  std::optional<std::string> data;
};

TEST(ParseRegQueryValueTest, ReadsTheListingLineOfTheValue) {
  // Four blanks separate name, type and data. InstallLocationOld stands before InstallLocation so
  // that a match on the beginning of a name would return the wrong folder, and "Install Date"
  // shows that a name cannot be cut at its first blank.
  const std::string listing =
      "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Emberwake\r\n"
      "    DisplayVersion    REG_SZ    \r\n"
      "    InstallLocationOld    REG_SZ    C:\\Old\r\n"
      "    InstallLocation    REG_SZ    C:\\Games   Ember\twake  \r\n"
      "    Install Date    REG_SZ    20260101\r\n"
      "    UninstallString    REG_SZ      \"C:\\Games\\uninstall.exe\"\r\n"
      "    EstimatedSize    REG_DWORD    0xc00";
  // Six blanks follow REG_SZ in the UninstallString line: four are the separator and two belong to
  // the data. The carriage return at the end of a line is not part of the data.
  const QueryCase cases[] = {
      {"InstallLocation", "C:\\Games   Ember\twake  "},  // as printed: every blank kept
      {"UninstallString", "  \"C:\\Games\\uninstall.exe\""},
      {"Install Date", "20260101"},
      {"DisplayVersion", std::nullopt},  // empty data counts as missing
      {"EstimatedSize", "0xc00"},        // the last line has no line feed
      {"Install", std::nullopt},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Emberwake", std::nullopt},
  };
  for (const QueryCase& c : cases)
    EXPECT_EQ(parse_reg_query_value(listing, c.name), c.data) << c.name;
  // The word after the name has to be a registry type, or the line is not taken as a value.
  EXPECT_EQ(parse_reg_query_value("    InstallLocation    NOT_A_TYPE    x", "InstallLocation"), std::nullopt);
}

class UninstallEntryRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    test::use_as_home(home.path());
    test::clear_game_registry();
    fs::create_directories(home.path() / "data");
    // The folder must really exist, because an entry whose folder is missing is passed over when
    // reading. The blank in its name has to survive the trip through reg's arguments and its
    // listing.
    game_folder = home.path() / "Emberwake Game";
    fs::create_directories(game_folder);
  }
  // Runs even when a failed ASSERT leaves the test body early, so a disabled reg does not carry
  // over into the next test.
  void TearDown() override { platform::set_system_tool_startable_for_testing("reg", true); }

  test::TempDir home;
  fs::path game_folder;
};

TEST_F(UninstallEntryRegistryTest, WrittenEntryIsReadBackAndDeleted) {
  const AppConfig review = config_in_mode("review", home.path() / "data");
  register_uninstall_entry(review, "Emberwake", "1.4.0", game_folder.string(), 2048);
  std::optional<records::InstalledGameInfo> entry = read_uninstall_entry(review, "emberwake");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->game_id, "emberwake");
  EXPECT_EQ(entry->install_path, game_folder.string());
  EXPECT_EQ(entry->installed_version, "1.4.0");
  // The entry has no value for the program file, so this field stays empty.
  EXPECT_EQ(entry->executable_path, "");

  // installed-games.json is missing: the store answers the entry instead
  Result<std::optional<records::InstalledGameInfo>> stored = read_installed_game(review, "emberwake");
  // The outer result says that the read worked, the inner optional that a game was found; both
  // have to be checked before the entry is used.
  ASSERT_TRUE(stored);
  ASSERT_TRUE(stored->has_value());
  EXPECT_EQ((*stored)->install_path, game_folder.string());
  // Answering from the registry must not write the missing file as a side effect.
  EXPECT_FALSE(fs::exists(installed_games_path(review)));

  delete_uninstall_entries(review, game_folder.string());
  EXPECT_EQ(read_uninstall_entry(review, "emberwake"), std::nullopt);
}

TEST_F(UninstallEntryRegistryTest, ReviewFallsBackToTheLiveKeyOnlyWhenItsOwnIsUnusable) {
  const AppConfig live = config_in_mode("live", home.path() / "data");
  const AppConfig review = config_in_mode("review", home.path() / "data");
  register_uninstall_entry(live, "Emberwake", "", game_folder.string(), 0);

  std::optional<records::InstalledGameInfo> entry = read_uninstall_entry(review, "emberwake");
  ASSERT_TRUE(entry) << "no review key: the live key is read";
  // The live entry was registered with an empty version, which reads back as "0.0.0".
  EXPECT_EQ(entry->installed_version, "0.0.0");

  register_uninstall_entry(review, "Emberwake", "2.0.0", (home.path() / "gone").string(), 0);
  entry = read_uninstall_entry(review, "emberwake");
  ASSERT_TRUE(entry) << "the review folder does not exist: the live key is read";
  EXPECT_EQ(entry->install_path, game_folder.string());

  // Removes one value and leaves the review key in place. A missing key or a missing folder sends
  // the search on to the live key, but a key that answers without InstallLocation stops it,
  // although the live entry is still usable here.
  ASSERT_TRUE(
      platform::run_system_tool("reg", {"delete", kLiveKey + "_review", "/v", "InstallLocation", "/f"}));
  EXPECT_EQ(read_uninstall_entry(review, "emberwake"), std::nullopt)
      << "a listing without the folder ends the search";
}

TEST_F(UninstallEntryRegistryTest, RegThatCannotStartIsLoggedAndEndsInNone) {
  const AppConfig live = config_in_mode("live", home.path() / "data");
  ASSERT_TRUE(set_debug_marker(live, true));
  platform::set_system_tool_startable_for_testing("reg", false);
  register_uninstall_entry(live, "Emberwake", "1.0", game_folder.string(), 1);
  EXPECT_EQ(read_uninstall_entry(live, "emberwake"), std::nullopt);
  const std::string log = platform::read_file(debug_log_path(live)).value_or("");
  // The checks end at the colon and leave the start error that follows it open.
  EXPECT_NE(log.find("[registry.legacy_game.warning] failed to invoke reg.exe for DisplayName: "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[registry.legacy_game.warning] failed to query " + kLiveKey + ": "), std::string::npos);
}

TEST_F(UninstallEntryRegistryTest, RegThatRefusesIsLoggedWithItsOwnText) {
  const AppConfig live = config_in_mode("live", home.path() / "data");
  ASSERT_TRUE(set_debug_marker(live, true));
  // This first call succeeds, so an entry is present when reg begins to refuse and the deletion
  // further down has something to remove.
  register_uninstall_entry(live, "Emberwake", "1.0", game_folder.string(), 1);
  platform::set_system_tool_refusing_for_testing("reg", "ERROR: Access is denied.\r\n");
  register_uninstall_entry(live, "Emberwake", "1.1", game_folder.string(), 1);
  platform::set_system_tool_refusing_for_testing("reg", std::nullopt);
  std::string log = platform::read_file(debug_log_path(live)).value_or("");
  // These are the first and the last of the seven values: a refusal for one must not keep the
  // others from being tried. The line break of reg's own text is trimmed, so the log line ends in
  // a single line feed.
  for (const char* value : {"DisplayName", "EstimatedSize"}) {
    EXPECT_NE(log.find(std::string("[registry.legacy_game.warning] reg.exe failed for ") + value +
                       ": exit code 1: ERROR: Access is denied.\n"),
              std::string::npos)
        << log;
  }

  // Deleting the entry, and then deleting it again when it is not there,
  // is no failure.
  delete_uninstall_entries(live, game_folder.string());
  EXPECT_EQ(read_uninstall_entry(live, "emberwake"), std::nullopt);
  delete_uninstall_entries(live, game_folder.string());
  log = platform::read_file(debug_log_path(live)).value_or("");
  EXPECT_EQ(log.find("failed to delete"), std::string::npos) << log;
}

}  // namespace
}  // namespace lk
