// The Windows Credential Manager through the real Cred*W functions (wine
// keeps them in its prefix, which the test command makes fresh per run).
#include "platform/credentials/credential_entry.h"

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <wincred.h>

#include <gtest/gtest.h>

#include "platform/win32/wide_text.h"

namespace lk::platform {
namespace {

// The tests use users of their own: the prefix's Credential Manager is one
// for every test, and the sign-in tests write the modes' own entries.
constexpr const char* kService = "com.vantor.lklauncher";

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns one.
CredentialEntry entry(const std::string& service, const std::string& user) {
  Result<CredentialEntry> opened = CredentialEntry::open(service, user);
  EXPECT_TRUE(opened);
  return std::move(*opened);
}

TEST(CredentialStoreTest, WritesReadsReplacesAndRemoves) {
  const CredentialEntry user_id = entry(kService, "user_id_entry_test");
  const Result<std::string> before = user_id.read();
  ASSERT_FALSE(before);
  EXPECT_TRUE(is_credential_not_found(before.error())) << before.error().message();

  ASSERT_TRUE(user_id.write("player-1"));
  EXPECT_EQ(user_id.read().value_or(""), "player-1");
  ASSERT_TRUE(user_id.write("\xED\x94\x8C\xEB\xA0\x88\xEC\x9D\xB4\xEC\x96\xB4 \xF0\x9F\x94\x91"));
  EXPECT_EQ(user_id.read().value_or(""), "\xED\x94\x8C\xEB\xA0\x88\xEC\x9D\xB4\xEC\x96\xB4 \xF0\x9F\x94\x91");
  ASSERT_TRUE(user_id.write(""));
  EXPECT_EQ(user_id.read().value_or("missing"), "");

  ASSERT_TRUE(user_id.remove());
  const Result<std::string> after = user_id.read();
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message(), kCredentialNotFound);
  const Result<void> again = user_id.remove();
  ASSERT_FALSE(again);
  EXPECT_TRUE(is_credential_not_found(again.error()));
}

TEST(CredentialStoreTest, TheRecordIsAGenericCredentialWithAUtf16Blob) {
  ASSERT_TRUE(entry(kService, "user_id_record_test").write("id \xC3\xA9"));
  CREDENTIALW* raw = nullptr;
  ASSERT_TRUE(::CredReadW(L"user_id_record_test.com.vantor.lklauncher", CRED_TYPE_GENERIC, 0, &raw));
  EXPECT_EQ(raw->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(raw->Flags, 0U);
  EXPECT_EQ(raw->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(raw->AttributeCount, 0U);
  EXPECT_EQ(std::wstring(raw->UserName), L"user_id_record_test");
  const std::wstring expected = L"id \u00e9";
  ASSERT_EQ(raw->CredentialBlobSize, expected.size() * 2);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw->CredentialBlob), expected.size()), expected);
  ::CredFree(raw);
  ASSERT_TRUE(entry(kService, "user_id_record_test").remove());
}

TEST(CredentialStoreTest, EntriesAreKeptApartByServiceAndUser) {
  // The first two rows share a service, and the first and last share a user, so a key built from
  // only one of the two would collide. All values are written before any is read, which makes an
  // overwrite visible.
  const CredentialEntry rows[] = {entry(kService, "user_id_dev"), entry(kService, "refresh_token_dev"),
                                  entry("com.other.app", "user_id_dev")};
  for (std::size_t index = 0; index < std::size(rows); ++index)
    ASSERT_TRUE(rows[index].write("value " + std::to_string(index)));
  for (std::size_t index = 0; index < std::size(rows); ++index)
    EXPECT_EQ(rows[index].read().value_or(""), "value " + std::to_string(index));
  ASSERT_TRUE(rows[1].remove());
  EXPECT_TRUE(rows[0].read());
  EXPECT_TRUE(rows[2].read());
  for (const std::size_t index : {0U, 2U})
    ASSERT_TRUE(rows[index].remove());
}

TEST(CredentialStoreTest, ASecretPastTheLimitIsRefusedBeforeTheStore) {
  const CredentialEntry token = entry(kService, "refresh_token_live");
  // The limit applies to the UTF-16 size: 1281 characters take 2562 bytes, just past 2560, while
  // 1280 would fit exactly.
  const Result<void> written = token.write(std::string(1281, 'x'));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), "Attribute 'password' is longer than platform limit of 2560 chars");
  // The refused write must leave no entry behind.
  EXPECT_TRUE(is_credential_not_found(token.read().error()));
}

}  // namespace
}  // namespace lk::platform
