/*
 * Checks which addresses may be contacted. Addresses with https pass in every build, while plain
 * http passes only for loopback hosts and only where LK_DEVELOPMENT_BUILD is nonzero. The first
 * test reads a yes or no for each row of a table; the second compares the error messages of the
 * request check.
 */
#include "net/address_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace lk::net {
namespace {

struct AddressRow {
  std::string address;
  bool allowed;
};

TEST(AddressPolicyTest, HttpsAlwaysAndClearTextOnlyToThisMachineInDevelopmentBuilds) {
  const bool development = LK_DEVELOPMENT_BUILD != 0;
  // Some refused hosts only begin like a loopback address, such as 127.evil, so a bare prefix
  // match on "127." would fail here.
  const AddressRow rows[] = {
      {"https://cdn.example/ewake/launcher/", true},
      {"HTTPS://cdn.example/x", true},
      {"http://127.0.0.1:8080/x", development},
      {"http://127.1.2.3/x", development},
      {"http://localhost/x", development},
      {"http://[::1]:9/x", development},
      {"http://cdn.example/x", false},
      {"http://127.0.0.1.evil.example/x", false},
      {"http://127.evil/x", false},
      {"http://10.0.0.1/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"", false},
      {"   ", false},
      {"cdn.example/x", false},
  };
  for (const AddressRow& row : rows)
    EXPECT_EQ(is_allowed_remote_address(row.address), row.allowed) << row.address;
}

TEST(AddressPolicyTest, ClientsRefuseOtherSchemesAndInInstalledBuildsClearText) {
  EXPECT_TRUE(check_request_address("https://cdn.example/x"));
  const Result<void> other = check_request_address("ftp://127.0.0.1/x");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "invalid URL: not an http or https address");
  const Result<void> clear = check_request_address("http://127.0.0.1:8080/x");
  EXPECT_EQ(static_cast<bool>(clear), LK_DEVELOPMENT_BUILD != 0);
  // Reached only in builds that refuse plain http.
  if (!clear) {
    EXPECT_EQ(clear.error().message(),
              "plain http is refused, this build fetches over https only: http://127.0.0.1:8080/x");
  }
}

}  // namespace
}  // namespace lk::net
