/*
 * Checks what the field tables of the records yield: the type names and element counts used in
 * messages, and the position of a key within its record. Lookups give a zero-based index, or
 * nullopt for an unknown key. Adding, removing or moving a field shifts these counts and
 * positions, so the numbers here must follow the tables.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "records/bridge.h"
#include "records/file_list.h"
#include "records/game.h"
#include "records/launcher_settings.h"
#include "records/launcher_update.h"
#include "records/sign_in.h"

namespace lk::records {
namespace {

// The count is part of the text and so is its grammar: one field gives "1 element", eight give "8
// elements".
TEST(SchemaTest, TypeAndLengthNamesComeFromTheFieldTables) {
  EXPECT_EQ(game_info_expecting(), "struct GameInfo");
  EXPECT_EQ(length_name<GameInfo>(), "struct GameInfo with 8 elements");
  EXPECT_EQ(file_list_manifest_expecting(), "struct FileListManifest");
  EXPECT_EQ(length_name<FileListManifest>(), "struct FileListManifest with 1 element");
  EXPECT_EQ(manifest_file_entry_expecting(), "struct ManifestFileEntry");
  EXPECT_EQ(install_game_request_expecting(), "struct InstallGameRequest");
  EXPECT_EQ(installed_game_info_expecting(), "struct InstalledGameInfo");
  EXPECT_EQ(launcher_config_expecting(), "struct LauncherConfig");
  EXPECT_EQ(length_name<LauncherConfig>(), "struct LauncherConfig with 7 elements");
  EXPECT_EQ(launcher_version_info_expecting(), "struct LauncherVersionInfo");
  EXPECT_EQ(launcher_update_check_result_expecting(), "struct LauncherUpdateCheckResult");
  EXPECT_EQ(login_request_expecting(), "struct LoginRequest");
  EXPECT_EQ(web_token_login_request_expecting(), "struct WebTokenLoginRequest");
  EXPECT_EQ(bridge_response_expecting(), "struct BridgeResponse");
  EXPECT_EQ(real_web_auth_ticket_expecting(), "struct RealWebAuthTicket");
}

// An alias shares the index of its main key, so both spellings of the size give 4. Any other
// change of case finds nothing.
TEST(SchemaTest, KeysAreMatchedExactlyWithTheirAlias) {
  EXPECT_EQ(game_info_field_index("uncompressedSizeMB"), 4U);
  EXPECT_EQ(game_info_field_index("uncompressedSizeMb"), 4U);
  EXPECT_EQ(game_info_field_index("uncompressedsizemb"), std::nullopt);
  // The last of the eight GameInfo fields, hence index 7.
  EXPECT_EQ(game_info_field_index("iconUrl"), 7U);
  EXPECT_EQ(launcher_config_field_index("minimizeToTray"), 6U);
  EXPECT_EQ(launcher_config_field_index("MinimizeToTray"), std::nullopt);
  // This record's key begins with a capital, and the lower-case spelling is not accepted in its
  // place.
  EXPECT_EQ(launcher_version_info_field_index("Version"), 0U);
  EXPECT_EQ(launcher_version_info_field_index("version"), std::nullopt);
  EXPECT_EQ(launcher_update_check_result_field_index("zipSha256"), 8U);
}

}  // namespace
}  // namespace lk::records
