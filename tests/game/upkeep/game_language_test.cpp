/*
 * Checks how a language code becomes the number the engine reads and where the choice is stored.
 * store_game_language first writes the settings file, and registry values follow: a text copy
 * under the launcher's key and a DWORD under the engine's key, whose name carries a hash. The
 * failure tests show which steps end the call and which are only logged.
 */
#include "game/traces/game_language.h"

#include <gtest/gtest.h>

#include "debug_log/debug_log.h"
#include "platform/files.h"
#include "platform/system_tools.h"
#include "upkeep_fixture.h"

namespace lk {
namespace {

const std::string kPrefsKey = "HKCU\\Software\\Vantor\\Emberwake";

TEST(GameLanguageTest, CodesMapToTheEngineIndex) {
  // Case, surrounding blanks and the choice of "-" or "_" do not matter: " ZH_cn " counts as zh-cn
  // and gives 2. The last row has an ideographic space and a no-break space around "en", so
  // trimming goes beyond ASCII. Unknown and empty codes fall back to 0, the index of Korean.
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"ko", 0},
      {"en", 1},
      {"EN", 1},
      {"zh-CN", 2},
      {" ZH_cn ", 2},
      {"sc", 2},
      {"zh-TW", 3},
      {"tc", 3},
      {"th", 4},
      {"ar", 5},
      {"ae", 5},
      {"fr", 6},
      {"de", 7},
      {"ru", 8},
      {"pt", 0},
      {"", 0},
      {"\u3000en\u00a0", 1},
  };
  for (const auto& [code, index] : cases)
    EXPECT_EQ(player_prefs_language_index(code), index) << code;
}

TEST(GameLanguageTest, ValueNameCarriesTheEngineHash) {
  // The expected names fit a 32-bit hash that starts at 5381 and, for each byte, multiplies by 33
  // and then xors the byte in. "L" (76) takes 5381 to 177573 and then to 177641; an empty name
  // keeps the start value.
  EXPECT_EQ(player_prefs_value_name("Language"), "Language_h3872303031");
  EXPECT_EQ(player_prefs_value_name(""), "_h5381");
}

TEST(GameLanguageTest, StoreWritesTheFileAndBothRegistryValues) {
  test::UpkeepHome home;
  const std::filesystem::path settings = home.config().data_dir / "emberwake-settings.json";
  home.write(settings, R"({"language":"en","other":1})");
  ASSERT_TRUE(store_game_language(home.config(), "emberwake"));
  // The file is replaced as a whole, not merged: "other" is gone, and "en" gives way to "ko".
  EXPECT_EQ(home.read(settings), "{\n  \"language\": \"ko\"\n}");
  EXPECT_EQ(test::UpkeepHome::registry_value("HKCU\\Software\\Vantor\\Games\\emberwake", "Language"), "ko");
  EXPECT_EQ(test::UpkeepHome::registry_value(kPrefsKey, "Language_h3872303031"), "0x0");
}

TEST(GameLanguageTest, UnityValueIsADwordEvenWithoutTheKey) {
  test::UpkeepHome home;
  ASSERT_TRUE(write_unity_language("zh-TW"));
  EXPECT_EQ(test::UpkeepHome::registry_value(kPrefsKey, "Language_h3872303031"), "0x3");
}

TEST(GameLanguageTest, FailuresOfEachStep) {
  test::UpkeepHome home;
  // A file where the data folder should be: nothing reaches the registry.
  AppConfig blocked = home.config();
  // A regular file at this path means that nothing can be created below it, so the first step
  // fails.
  blocked.data_dir = home.home() / "file";
  home.write(blocked.data_dir, "x");
  Result<void> stored = store_game_language(blocked, "emberwake");
  ASSERT_FALSE(stored);
  EXPECT_NE(stored.error().message().find("(os error "), std::string::npos);
  EXPECT_FALSE(test::UpkeepHome::registry_key_exists("HKCU\\Software\\Vantor\\Games\\emberwake"));

  platform::set_system_tool_startable_for_testing("reg", false);
  Result<void> unity = write_unity_language("ko");
  platform::set_system_tool_startable_for_testing("reg", true);
  ASSERT_FALSE(unity);
  EXPECT_EQ(unity.error().message(), "failed to write game language to Unity PlayerPrefs");
}

TEST(GameLanguageTest, ARegThatRefusesFailsTheEngineValueAndIsLoggedForTheOwnCopy) {
  test::UpkeepHome home;
  ASSERT_TRUE(set_debug_marker(home.config(), true));
  platform::set_system_tool_refusing_for_testing("reg", "ERROR: Access is denied.\r\n");
  const Result<void> stored = store_game_language(home.config(), "emberwake");
  // Lifted before the first ASSERT, which would otherwise leave reg refusing for the tests that
  // follow.
  platform::set_system_tool_refusing_for_testing("reg", std::nullopt);
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message(), "failed to write game language to Unity PlayerPrefs");
  EXPECT_EQ(
      stored.error().chain(),
      "failed to write game language to Unity PlayerPrefs: reg.exe exit code 1: ERROR: Access is denied.");
  // The plain name Language is the launcher's own copy. Its failure shows up only here, while the
  // hashed engine value decides the result.
  const std::string log = platform::read_file(debug_log_path(home.config())).value_or("");
  EXPECT_NE(
      log.find(
          "[game.language.warning] reg.exe failed for Language: exit code 1: ERROR: Access is denied.\n"),
      std::string::npos)
      << log;
}

}  // namespace
}  // namespace lk
