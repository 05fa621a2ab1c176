/*
 * Runs whole link texts through parse_auth_uri and checks either the request that comes out or the
 * exact refusal text. The link table covers scheme, target, query and provider in turn, and
 * separate tests cover the length limit and native mode. The rest checks how a link is found among
 * start arguments and how mode and provider texts are read.
 */
#include "auth/parse/auth_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/parse/auth_mode.h"

namespace lk {
namespace {

// Holds '-' and '_' beside letters and digits, so an accepted link also shows that these two pass
// the check on the code.
const std::string kCode = "eyJ2IjoxfQ-_Az09";
// Built from kCode and so must stay below it: strings at namespace scope are initialised in the
// order they are written.
const std::string kQuery = "?version=1&code=" + kCode;

// The defaults describe an accepted production link for larkmoor, so a row names just what differs
// from that.
struct LinkCase {
  std::string link;
  std::string mode;
  std::string expected_error;  // empty: the link is accepted
  bool is_test = false;
  records::AuthProvider provider = records::AuthProvider::larkmoor;
};

class ParseAuthUriTest : public testing::TestWithParam<LinkCase> {};

TEST_P(ParseAuthUriTest, AcceptsOrRefusesWithTheExactText) {
  const LinkCase& c = GetParam();
  // The second argument switches web sign-in on; the mode text decides which scheme is accepted.
  Result<records::WebTokenLoginRequest> request = parse_auth_uri(c.link, true, c.mode);
  if (!c.expected_error.empty()) {
    ASSERT_FALSE(request) << c.link;
    EXPECT_EQ(request.error().message(), c.expected_error) << c.link;
    // A refused link has no request to look at, so the value checks below must not be reached.
    return;
  }
  ASSERT_TRUE(request) << c.link << ": " << request.error().message();
  EXPECT_EQ(request->code, kCode);
  EXPECT_EQ(request->is_test, c.is_test) << c.link;
  EXPECT_EQ(request->provider, c.provider) << c.link;
}

// The mode is compared exactly: "Live" and "" both take the review scheme. The version is compared
// as text, so 01 and 1.0 are refused. A plus sign decodes to a space, which spoils a code (ab+cd)
// but is trimmed from a provider (+quenby). An empty or unknown launch value does not refuse the
// link; the provider is then larkmoor.
INSTANTIATE_TEST_SUITE_P(
    Links, ParseAuthUriTest,
    testing::Values(
        // the spellings of a production link
        LinkCase{"lklauncher://auth" + kQuery, "live", ""}, LinkCase{"lklauncher:auth" + kQuery, "live", ""},
        LinkCase{"lklauncher:/AUTH/" + kQuery, "live", ""},
        LinkCase{"lklauncher://portal/auth" + kQuery, "live", ""},
        LinkCase{"LKLauncher://auth" + kQuery + "#frag", "live", ""},
        // test links
        LinkCase{"lklauncher://auth/test-auth" + kQuery, "live", "", true},
        LinkCase{"lklauncher:Test-Auth?code=" + kCode + "&version=1", "live", "", true},
        // a bare query is a production link; no target at all is refused
        LinkCase{"lklauncher:" + kQuery, "live", ""},
        LinkCase{"lklauncher:", "live", "auth uri host must be auth or test-auth"},
        LinkCase{"lklauncher://other" + kQuery, "live", "auth uri host must be auth or test-auth"},
        // "." and ".." segments resolve before the target is compared
        LinkCase{"lklauncher://x/a/../auth" + kQuery, "live", ""},
        // one scheme per mode
        LinkCase{"lklauncher-dev://auth" + kQuery, "live", "unsupported auth uri scheme"},
        LinkCase{"lklauncher-dev://auth" + kQuery, "dev", ""},
        LinkCase{"lklauncher-review://auth" + kQuery, "Live", ""},
        LinkCase{"lklauncher-review://auth" + kQuery, "", ""},
        LinkCase{"lklauncher://auth" + kQuery, "review", "unsupported auth uri scheme"},
        // not a URL
        LinkCase{"not a link", "live", "invalid auth uri"},
        LinkCase{"lklauncher://au th" + kQuery, "live", "invalid auth uri"},
        LinkCase{"lklauncher://auth:99999" + kQuery, "live", "invalid auth uri"},
        // query pairs: empty pieces skipped, escapes decoded, names exact
        LinkCase{"lklauncher://auth?&&version=1&&code=" + kCode + "&", "live", ""},
        LinkCase{"lklauncher://auth?ver%73ion=1&code=" + kCode, "live", ""},
        LinkCase{"lklauncher://auth?version=1&Code=" + kCode, "live", "unsupported auth uri parameter"},
        LinkCase{"lklauncher://auth?version=1&code=" + kCode + "&state=x", "live",
                 "unsupported auth uri parameter"},
        LinkCase{"lklauncher://auth?code=x&code=y&version=1", "live", "duplicate auth uri parameter"},
        // a stray key wins over a bad version
        LinkCase{"lklauncher://auth?version=2&x=1", "live", "unsupported auth uri parameter"},
        LinkCase{"lklauncher://auth?code=" + kCode, "live", "unsupported auth uri version"},
        LinkCase{"lklauncher://auth?version=01&code=" + kCode, "live", "unsupported auth uri version"},
        LinkCase{"lklauncher://auth?version=1.0&code=" + kCode, "live", "unsupported auth uri version"},
        LinkCase{"lklauncher://auth?version=1", "live", "auth uri missing code"},
        LinkCase{"lklauncher://auth?version=1&code=", "live", "auth uri code is invalid"},
        LinkCase{"lklauncher://auth?version=1&code", "live", "auth uri code is invalid"},
        LinkCase{"lklauncher://auth?version=1&code=ab+cd", "live", "auth uri code is invalid"},
        LinkCase{"lklauncher://auth?version=1&code=ab%2Fcd", "live", "auth uri code is invalid"},
        LinkCase{"lklauncher://auth?version=1&code=" + std::string(2049, 'a'), "live",
                 "auth uri code is invalid"},
        // the provider
        LinkCase{"lklauncher://auth" + kQuery + "&launch=QUENBY", "live", "", false,
                 records::AuthProvider::quenby},
        LinkCase{"lklauncher://auth" + kQuery + "&launch=%20quenby%20", "live", "", false,
                 records::AuthProvider::quenby},
        LinkCase{"lklauncher://auth" + kQuery + "&launch=+quenby", "live", "", false,
                 records::AuthProvider::quenby},
        LinkCase{"lklauncher://auth" + kQuery + "&launch=", "live", ""},
        LinkCase{"lklauncher://auth" + kQuery + "&launch=other", "live", ""}));

// The accepting side of the length limit; the row with 2049 letters in the table above is on the
// refusing side.
TEST(ParseAuthUriTest, CodeOfTheLongestLengthIsAccepted) {
  const std::string code(kWebAuthCodeMaxLength, 'Z');
  Result<records::WebTokenLoginRequest> request =
      parse_auth_uri("lklauncher://auth?version=1&code=" + code, true, "live");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->code, code);
}

// The mode is checked before the link is parsed: "not a link" gets the same text as a good link,
// not "invalid auth uri".
TEST(ParseAuthUriTest, NativeModeRefusesEveryLink) {
  // Both elements have to be std::string, or the braced list has no single type to loop over.
  for (const std::string& link : {"lklauncher://auth" + kQuery, std::string("not a link")}) {
    Result<records::WebTokenLoginRequest> request = parse_auth_uri(link, false, "live");
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error().message(), "web auth uri is disabled in native auth mode");
  }
}

TEST(FindAuthUriArgTest, TakesTheFirstLinkOnly) {
  const std::vector<std::string> args{"C:\\LKLauncher.exe",   "--lk-debug",
                                      "LKLAUNCHER://auth",    "xlklauncher://auth",
                                      "lklauncher-dev:first", "lklauncher://auth?second"};
  EXPECT_EQ(find_auth_uri_arg(args), "lklauncher-dev:first");
  EXPECT_EQ(find_auth_uri_arg({"program", "--lk-debug"}), std::nullopt);
  EXPECT_EQ(find_auth_uri_arg({"lklauncher-review:x"}), "lklauncher-review:x");
}

// An empty mode means that the text names none.
struct ModeCase {
  std::string text;
  std::optional<records::AuthMode> mode;
};

TEST(ParseAuthModeTest, TrimsAndFoldsAsciiCase) {
  // The hyphenated "web-sso" is a second spelling of "web", while "web_sso" with an underscore is
  // not. A shortened word such as "nativ" does not match either.
  const ModeCase cases[] = {{"WEB", records::AuthMode::web_sso},
                            {" Native \t", records::AuthMode::native},
                            {"web-sso", records::AuthMode::web_sso},
                            {"web_sso", std::nullopt},
                            {"", std::nullopt},
                            {"nativ", std::nullopt}};
  for (const ModeCase& c : cases)
    EXPECT_EQ(parse_auth_mode(c.text), c.mode) << c.text;
}

// Just the ends are trimmed, so a known name followed by another word is refused.
TEST(ParseAuthProviderTest, TrimsAndFoldsAsciiCase) {
  EXPECT_EQ(parse_auth_provider(" QUENBY \n"), records::AuthProvider::quenby);
  EXPECT_EQ(parse_auth_provider("Larkmoor"), records::AuthProvider::larkmoor);
  EXPECT_EQ(parse_auth_provider("quenby x"), std::nullopt);
  EXPECT_EQ(parse_auth_provider(""), std::nullopt);
}

}  // namespace
}  // namespace lk
