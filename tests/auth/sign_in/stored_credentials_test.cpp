// The credential-store entries on the system's real store (on Linux a GNOME
// Keyring on a private D-Bus session, on Windows the Credential Manager),
// and the auto-login setting on real files.
#include "auth/sign_in/stored_credentials.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/credentials/credential_entry.h"
#include "platform/files.h"
#include "stores/launcher_config_store.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include "support/secret_service.h"
#endif

namespace lk::sign_in {
namespace {

// Every test uses modes of its own: the store is shared by the whole suite
// (on Windows by every test of the prefix).
class StoredCredentialsTest : public testing::Test {
 protected:
#ifndef _WIN32
  // libsecret keeps its bus connection for the life of the process, so the
  // whole suite shares one session.
  static void SetUpTestSuite() {
    s_secrets = std::make_unique<test::PrivateSecretService>();
    if (s_secrets->skip_reason().empty())
      ::setenv("DBUS_SESSION_BUS_ADDRESS", s_secrets->bus_address().c_str(), 1);
  }
  static void TearDownTestSuite() {
    s_secrets.reset();
  }
  void SetUp() override {
    if (!s_secrets->skip_reason().empty()) GTEST_SKIP() << s_secrets->skip_reason();
  }

  static inline std::unique_ptr<test::PrivateSecretService> s_secrets;
#endif

  // Gives back the error's message in place of a value, so one EXPECT_EQ can check either the
  // stored text or the reason it could not be read.
  static std::string read_entry(const std::string& user) {
    Result<platform::CredentialEntry> entry =
        platform::CredentialEntry::open(std::string(kCredentialService), user);
    if (!entry) return entry.error().message();
    Result<std::string> value = entry->read();
    return value ? *value : value.error().message();
  }
};

TEST_F(StoredCredentialsTest, EachModeHasItsOwnPair) {
  EXPECT_EQ(user_id_entry_name("review"), "user_id_review");
  EXPECT_EQ(refresh_token_entry_name("live"), "refresh_token_live");
  ASSERT_TRUE(store_sdk_tokens("live", "live-user", "live-refresh"));
  // With two modes stored side by side, deleting "review" below must remove both of its entries
  // and leave both "live" entries readable.
  ASSERT_TRUE(store_sdk_tokens("review", "review-user", "review-refresh"));
  EXPECT_EQ(read_stored_user_id("review").value_or(""), "review-user");
  EXPECT_EQ(read_entry("refresh_token_review"), "review-refresh");

  delete_stored_credentials("review");
  const Result<std::string> gone = read_stored_user_id("review");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "No matching entry found in secure storage");
  EXPECT_EQ(read_entry("refresh_token_review"), "No matching entry found in secure storage");
  EXPECT_EQ(read_stored_user_id("live").value_or(""), "live-user");
  EXPECT_EQ(read_entry("refresh_token_live"), "live-refresh");
  // Clears what this test stored, because the keyring is shared by the suite and outlives the
  // test.
  delete_stored_credentials("live");
  delete_stored_credentials("live");  // nothing left: nothing reported
  EXPECT_FALSE(read_stored_user_id("live"));
}

TEST_F(StoredCredentialsTest, UnicodeValuesAndTheSizeLimit) {
  // Mixes a four-byte UTF-8 sequence, which takes two UTF-16 code units, with a three-byte one,
  // which takes one. Both must come back byte for byte.
  const std::string outside_bmp = "\xF0\x9F\x94\x91 key \xED\x94\x8C";
  ASSERT_TRUE(store_sdk_tokens("dev", outside_bmp, "refresh"));
  EXPECT_EQ(read_stored_user_id("dev").value_or(""), outside_bmp);

  // 1281 UTF-16 code units: refused before the store is touched, so both
  // entries keep their values.
  const Result<void> too_long =
      store_sdk_tokens("dev", "new-user", std::string(1279, 'r') + "\xF0\x9F\x94\x91");
  // The 1279 letters plus one surrogate pair make 1281 units, or 2562 bytes at two bytes each,
  // just over the 2560 in the message. The user id in the same call is short enough, yet it is not
  // written either: the pair is stored as a whole or not at all.
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message(), "Attribute 'password' is longer than platform limit of 2560 chars");
  EXPECT_EQ(read_entry("refresh_token_dev"), "refresh");
  EXPECT_EQ(read_stored_user_id("dev").value_or(""), outside_bmp);
  // Exactly at the limit: 1280 units of two bytes are 2560 bytes, which is still accepted.
  const std::string longest(1280, 'r');
  ASSERT_TRUE(store_sdk_tokens("dev", "new-user", longest));
  EXPECT_EQ(read_entry("refresh_token_dev"), longest);

  delete_stored_credentials("dev");
  ASSERT_TRUE(store_sdk_tokens("only", "kept", "r"));
  // Takes away one half of the pair directly, so that delete_stored_credentials meets a missing
  // refresh token and must still go on to remove the user id.
  Result<platform::CredentialEntry> refresh =
      platform::CredentialEntry::open(std::string(kCredentialService), "refresh_token_only");
  ASSERT_TRUE(refresh && refresh->remove());
  delete_stored_credentials("only");  // only the user-id entry was left
  EXPECT_FALSE(read_stored_user_id("only"));
}

TEST(AutoLoginSettingTest, ReadChangeWriteOrLeaveTheFileAlone) {
  const test::TempDir data;
  AppConfig config;
  config.data_dir = data.path();
  // No settings file exists yet, so the save writes a complete one: defaults for the other
  // settings and the requested autoLogin value.
  ASSERT_TRUE(save_auto_login_setting(config, true));
  EXPECT_EQ(platform::read_file(launcher_config_path(config)).value_or(""),
            "{\n  \"language\": \"ko\",\n  \"autoLogin\": true,\n  \"autoStart\": false,\n"
            "  \"defaultInstallPath\": \"\",\n  \"downloadLimitMbps\": 0,\n  \"maxConcurrentDownloads\": 1,\n"
            "  \"minimizeToTray\": true\n}");

  // A file that cannot be parsed makes the save fail rather than be replaced by defaults, which
  // would lose whatever the user had in it.
  ASSERT_TRUE(platform::write_file_atomically(launcher_config_path(config), "{not json"));
  const Result<void> refused = save_auto_login_setting(config, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(platform::read_file(launcher_config_path(config)).value_or(""), "{not json");
}

}  // namespace
}  // namespace lk::sign_in
