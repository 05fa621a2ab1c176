/*
 * Checks what recording an installation leaves behind: the installed-game record, the uninstaller
 * copied into the game folder, the uninstall entry in the registry and the default install path in
 * the settings. Each test records into a temporary home, then reads the results back through the
 * stores and the reg tool. The failure cases show which steps still take effect when another one
 * fails.
 */
#include "game/installation_record.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "game/lookup/uninstall_entry.h"
#include "platform/program_files.h"
#include "platform/system_tools.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "support/game_test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

const std::string kLiveKey =
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Emberwake";

records::GameInfo game_info(std::string version, std::uint64_t size_mb) {
  records::GameInfo info;
  info.game_title = "Emberwake";
  info.version = std::move(version);
  info.executable_name = "Emberwake.exe";
  info.zip_file_name = "Game.zip";
  info.uncompressed_size_mb = size_mb;
  return info;
}

// Failures come back as marker texts, so a failed comparison shows whether the key or only the
// value was absent.
std::string registry_value(const std::string& name) {
  Result<platform::SystemToolOutput> out = platform::run_system_tool("reg", {"query", kLiveKey});
  if (!out || out->exit_code != 0) return "<no key>";
  return parse_reg_query_value(out->standard_output, name).value_or("<no value>");
}

class InstallationRecordTest : public testing::Test {
 protected:
  test::GameTestHome home;
  // Built from home, which must therefore be declared first. The fixture only names this folder
  // and does not create it.
  fs::path game = home.root() / "Games" / "X";
};

TEST_F(InstallationRecordTest, WritesRecordUninstallerEntryAndDefaultPath) {
  home.place_uninstaller_stand_in();
  const AppConfig config = home.config();
  // An earlier record with other values shows that recording replaces the path, version and
  // executable rather than keeping them.
  ASSERT_TRUE(save_installed_game(config, {"emberwake", "/old/place", "0.1.0", "/old/place/Emberwake.exe"}));
  ASSERT_TRUE(record_installed_game(config, game.string(), game_info("1.2.0", 300)));

  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, "emberwake");
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->install_path, game.string());
  EXPECT_EQ((*record)->installed_version, "1.2.0");
  EXPECT_EQ((*record)->executable_path, (game / "Emberwake.exe").string());
  EXPECT_TRUE(fs::is_regular_file(game / platform::program_file_name("uninstall")));
  EXPECT_EQ(read_launcher_config(config)->default_install_path, game.string());
  EXPECT_EQ(registry_value("DisplayVersion"), "1.2.0");
  EXPECT_EQ(registry_value("InstallLocation"), game.string());
  // The entry holds KiB in hexadecimal: 300 MB * 1024 = 307200 = 0x4b000.
  EXPECT_EQ(registry_value("EstimatedSize"), "0x4b000");

  // Recording again over an existing installation must renew both the record and the entry.
  ASSERT_TRUE(record_installed_game(config, game.string(), game_info("1.3.0", 300)));
  EXPECT_EQ((*read_installed_game(config, "emberwake"))->installed_version, "1.3.0");
  EXPECT_EQ(registry_value("DisplayVersion"), "1.3.0");
}

TEST_F(InstallationRecordTest, MissingUninstallerIsOnlyLogged) {
  home.enable_debug_log();
  const AppConfig config = home.config();
  ASSERT_TRUE(record_installed_game(config, game.string(), game_info("1.0.0", 1)));
  EXPECT_TRUE(*read_installed_game(config, "emberwake"));
  EXPECT_EQ(registry_value("DisplayVersion"), "1.0.0");
  EXPECT_NE(home.debug_log_text().find("[install.uninstaller.warning] failed to deploy game uninstaller: " +
                                       platform::program_file_name("purgewell") + " not found\n"),
            std::string::npos)
      << home.debug_log_text();
}

TEST_F(InstallationRecordTest, MalformedSettingsFailAfterTheRecordAndEntry) {
  const AppConfig config = home.config();
  // The settings are updated last: broken ones fail the call, but the record and the registry
  // entry are already written and stay.
  ASSERT_TRUE(platform::write_file_atomically(launcher_config_path(config), "{broken"));
  Result<void> recorded = record_installed_game(config, game.string(), game_info("1.0.0", 1));
  EXPECT_FALSE(recorded);
  EXPECT_TRUE(*read_installed_game(config, "emberwake"));
  EXPECT_EQ(registry_value("DisplayVersion"), "1.0.0");
}

TEST(EstimatedSizeTest, KibibytesSaturating) {
  EXPECT_EQ(estimated_size_kib(0), 0u);
  EXPECT_EQ(estimated_size_kib(300), 307200u);
  // The largest input times 1024 does not fit in 64 bits, so the result stops at the maximum
  // instead of wrapping to a small size.
  EXPECT_EQ(estimated_size_kib(std::numeric_limits<std::uint64_t>::max()),
            std::numeric_limits<std::uint64_t>::max());
}

TEST_F(InstallationRecordTest, HugeSizeSaturatesTheRegistryValue) {
  // 5,000,000 MB is 5,120,000,000 KiB, above the 32-bit limit of 4,294,967,295. The value is
  // capped there; cut to 32 bits it would read 825,032,704.
  ASSERT_TRUE(record_installed_game(home.config(), game.string(), game_info("1.0.0", 5'000'000)));
  EXPECT_EQ(registry_value("EstimatedSize"), "0xffffffff");
}

}  // namespace
}  // namespace lk
