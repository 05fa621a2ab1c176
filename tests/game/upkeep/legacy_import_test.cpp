/*
 * Runs the takeover of an older launcher's settings, user id and game folder inside a temporary
 * home that each test builds for itself. A test writes the older config.json, or the launcher's
 * own stored records, calls the migration or the game import, and reads the outcome back through
 * the settings, game and registry stores. The marker file ties the runs together: a successful
 * migration writes it, a later run then takes nothing over, and a failed run leaves it missing.
 */
#include "game/upkeep/legacy_import.h"

#include <gtest/gtest.h>

#include "game/lookup/uninstall_entry.h"
#include "platform/credentials/credential_entry.h"
#include "platform/environment.h"
#include "platform/system_tools.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#ifndef _WIN32
#include "support/secret_service.h"
#endif
#include "json/writer.h"
#include "text/path_text.h"
#include "upkeep_fixture.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::kLiveKey;
using test::UpkeepHome;

const fs::path kFixtures = fs::path(LK_FIXTURES_DIR) / "legacy_import";

struct StoredCredential {
  std::string service;
  std::string account;
  std::string secret;
};

class LegacyImportTest : public testing::Test {
 protected:
  // The sink records each credential and then reports an error, so a test asserting that migrate()
  // succeeds also shows that a refused credential does not fail the migration. The list keeps
  // growing over several calls within one test.
  Result<void> migrate(const UpkeepHome& home) {
    return migrate_legacy_launcher(
        home.config(),
        [this](std::string_view service, std::string_view account, std::string_view secret) -> Result<void> {
          credentials.push_back({std::string(service), std::string(account), std::string(secret)});
          return Error("the store refuses");  // a refusal is dropped
        });
  }

  // A failed read marks the test as failed but still yields a default record, so the caller's
  // comparisons go on without dereferencing an error.
  static records::LauncherConfig settings(const UpkeepHome& home) {
    Result<records::LauncherConfig> read = read_launcher_config(home.config());
    EXPECT_TRUE(read);
    return read ? *read : records::LauncherConfig{};
  }

  // A failed read and an absent record both give nullopt, so callers assert the result before they
  // dereference it.
  static std::optional<records::InstalledGameInfo> record(const UpkeepHome& home) {
    Result<std::optional<records::InstalledGameInfo>> read = read_installed_game(home.config(), "emberwake");
    return read ? *read : std::nullopt;
  }

  std::vector<StoredCredential> credentials;
};

TEST_F(LegacyImportTest, MigrationTakesOverSettingsUserIdAndTheGameOnce) {
  UpkeepHome home;
  const fs::path game = home.home() / "OldGames" / "Emberwake";
  home.write(game / "EmberwakeH2.exe", "old game");
  std::string document = *home.read(kFixtures / "config.json");
  // The folder as JSON string content (a Windows path's backslashes escaped).
  const std::string quoted = json::to_json(json::Value(text::path_to_utf8(game)));
  // The 6 is the length of "@GAME@". to_json puts quotes around the text, and substr drops the
  // first and last character again: "/a/b" with its quotes has 6 characters, of which the inner 4
  // go in.
  document.replace(document.find("@GAME@"), 6, quoted.substr(1, quoted.size() - 2));
  home.write(home.config().data_dir / "config.json", document);

  ASSERT_TRUE(migrate(home));
  const records::LauncherConfig migrated = settings(home);
  EXPECT_TRUE(migrated.auto_login);
  EXPECT_EQ(migrated.default_install_path, game.string());
  EXPECT_EQ(migrated.language, "ko") << "the store keeps Korean";
  ASSERT_EQ(credentials.size(), 1u);
  EXPECT_EQ(credentials[0].service, "com.vantor.lklauncher");
  EXPECT_EQ(credentials[0].account, "user_id_live");
  EXPECT_EQ(credentials[0].secret, "player-42");
  const std::optional<records::InstalledGameInfo> adopted = record(home);
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->install_path, game.string());
  EXPECT_EQ(adopted->installed_version, "1.7.2");
  EXPECT_EQ(adopted->executable_path, (game / "EmberwakeH2.exe").string());
  EXPECT_EQ(home.read(legacy_migration_marker(home.config())), "v1");

  // Once the marker is there, nothing is taken over again.
  ASSERT_TRUE(remove_installed_game(home.config(), "emberwake"));
  // The record was removed just before, so a second takeover would show up as the record coming
  // back or as a second credential.
  ASSERT_TRUE(migrate(home));
  EXPECT_FALSE(record(home));
  EXPECT_EQ(credentials.size(), 1u);
}

TEST_F(LegacyImportTest, TheRememberedUserIdReachesTheSystemCredentialStore) {
#ifndef _WIN32
  // Declared before anything that uses the credential store, so the private service outlives the
  // entry opened below. The bus address has to be set before the first connection.
  test::PrivateSecretService secrets;
  if (!secrets.skip_reason().empty()) GTEST_SKIP() << secrets.skip_reason();
  ASSERT_TRUE(platform::set_environment("DBUS_SESSION_BUS_ADDRESS", secrets.bus_address()));
#endif
  UpkeepHome home("dev");
  // The blanks around the id are there to be trimmed: " player-7 " must be stored as "player-7".
  home.write(home.config().data_dir / "config.json", R"({"vantor_user_id":" player-7 "})");

  // Without a sink argument the credential goes to the system store, which is why it is read back
  // through CredentialEntry.
  ASSERT_TRUE(migrate_legacy_launcher(home.config()));
  Result<platform::CredentialEntry> entry =
      platform::CredentialEntry::open("com.vantor.lklauncher", "user_id_dev");
  ASSERT_TRUE(entry);
  Result<std::string> stored = entry->read();
  ASSERT_TRUE(stored) << stored.error().chain();
  EXPECT_EQ(*stored, "player-7");
  EXPECT_TRUE(fs::exists(legacy_migration_marker(home.config())));
}

TEST_F(LegacyImportTest, DocumentPlacesAndValueTypes) {
  UpkeepHome home("review");
  // Must follow the construction of UpkeepHome, whose constructor unsets APPDATA.
  ASSERT_TRUE(platform::set_environment("APPDATA", (home.home() / "roaming").string()));
  // Not JSON in the first place: skipped; the mode's folder of the older launcher is next.
  home.write(home.config().data_dir / "config.json", "not json");
  // Each value is unusable in its own way: a text instead of a boolean, an id of blanks, a folder
  // without the game. The migration still succeeds and takes over none of them.
  home.write(home.home() / "roaming" / "lklauncher" / "review" / "config.json",
             R"({"vantor_auto_login":"true","vantor_user_id":"  ","installPath":"/nowhere"})");
  // Holds a real boolean, so auto_login would turn true if the search went on after the first
  // document that parses.
  home.write(home.home() / "roaming" / "lklauncher" / "config.json", R"({"vantor_auto_login":true})");

  ASSERT_TRUE(migrate(home));
  ASSERT_TRUE(platform::unset_environment("APPDATA"));
  const records::LauncherConfig migrated = settings(home);
  EXPECT_FALSE(migrated.auto_login) << "a text is not a boolean, and the first JSON document wins";
  EXPECT_TRUE(credentials.empty());
  EXPECT_FALSE(record(home)) << "a folder without the game is not adopted";
  // APPDATA is unset again by now, so the two roaming places no longer count and one candidate is
  // left.
  EXPECT_EQ(legacy_settings_candidates(home.config()).size(), 1u);
}

TEST_F(LegacyImportTest, FailuresLeaveTheMarkerMissing) {
  UpkeepHome home;
  // This is the launcher's own settings file, not the older config.json. As it cannot be parsed,
  // both the migration and the game import report an error.
  home.write(home.config().data_dir / "launcher-config.json", "{broken");
  EXPECT_FALSE(migrate(home));
  EXPECT_FALSE(fs::exists(legacy_migration_marker(home.config())));
  EXPECT_FALSE(import_legacy_game(home.config()));
}

TEST_F(LegacyImportTest, RegistryLanguageKeysByMode) {
  // The order is part of the result. The live mode has the key without a mode name first and then
  // its own, while review has just its own.
  EXPECT_EQ(legacy_language_keys("live"),
            (std::vector<std::string>{"HKLM\\SOFTWARE\\Vantor\\Launcher",
                                      "HKLM\\SOFTWARE\\Vantor\\Launcher\\live"}));
  EXPECT_EQ(legacy_language_keys("review"),
            (std::vector<std::string>{"HKLM\\SOFTWARE\\Vantor\\Launcher\\review"}));
}

TEST_F(LegacyImportTest, StartUpFollowsAnInstallationThatMoved) {
  UpkeepHome home;
  const fs::path game = home.home() / "Games" / "Emberwake";
  home.write(game / "Emberwake.exe", "game");
  home.write(game / "Emberwake_Data" / "level0", "data");
  const std::string data_folder = (game / "Emberwake_Data").string();
  // The record points at the data folder inside the game folder, and its last two fields are
  // empty. The import must step up to the parent that holds Emberwake.exe and fill in the
  // executable path.
  ASSERT_TRUE(save_installed_game(home.config(), {"emberwake", data_folder, "", ""}));
  records::LauncherConfig stored = default_launcher_config();
  stored.default_install_path = data_folder;
  ASSERT_TRUE(write_launcher_config(home.config(), stored));

  ASSERT_TRUE(import_legacy_game(home.config()));
  const std::optional<records::InstalledGameInfo> moved = record(home);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->install_path, game.string());
  EXPECT_EQ(moved->executable_path, (game / "Emberwake.exe").string());
  EXPECT_EQ(settings(home).default_install_path, game.string());
  EXPECT_EQ(UpkeepHome::registry_value(kLiveKey, "InstallLocation"), game.string());
  // No version was ever recorded for this game, and the uninstall entry then shows 0.0.0.
  EXPECT_EQ(UpkeepHome::registry_value(kLiveKey, "DisplayVersion"), "0.0.0");
}

}  // namespace
}  // namespace lk
