/*
 * Checks URL parsing, form and percent coding, and the building of addresses from path segments.
 * Nearly every test is a table of input and expected output, run through one function, with the
 * input printed when a row fails. The encoders and decoders differ in how they treat a plus sign
 * and reserved characters, and the tables pin down those differences.
 */
#include "net/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lk::net {
namespace {

struct ParseCase {
  const char* text;
  const char* scheme;
  const char* host;
  std::optional<std::uint16_t> port;
  const char* path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

TEST(ParseUrl, SplitsAbsoluteAddresses) {
  // Scheme and host come back in lower case, user name and password are dropped, and an IPv6 host
  // loses its brackets. A colon with no digits after it counts as no port. Whatever follows the
  // first # belongs to the fragment, even a question mark.
  const std::vector<ParseCase> cases = {
      {"https://cdn.example.com/ewake/launcher/", "https", "cdn.example.com", std::nullopt,
       "/ewake/launcher/", std::nullopt, std::nullopt},
      {"HTTP://Example.COM:8080", "http", "example.com", 8080, "", std::nullopt, std::nullopt},
      {"http://127.0.0.1:1/a/b?x=1&y=2#top", "http", "127.0.0.1", 1, "/a/b", "x=1&y=2", "top"},
      {"http://host?only=query", "http", "host", std::nullopt, "", "only=query", std::nullopt},
      {"http://host#frag?not-query", "http", "host", std::nullopt, "", std::nullopt, "frag?not-query"},
      {"http://user:pw@host:65535/p", "http", "host", 65535, "/p", std::nullopt, std::nullopt},
      {"http://[::1]:8443/v6", "http", "::1", 8443, "/v6", std::nullopt, std::nullopt},
      {"http://host:/empty-port", "http", "host", std::nullopt, "/empty-port", std::nullopt, std::nullopt},
      {"lklauncher://auth?code=abc", "lklauncher", "auth", std::nullopt, "", "code=abc", std::nullopt},
      {"http://host/a?", "http", "host", std::nullopt, "/a", "", std::nullopt},
  };
  for (const auto& row : cases) {
    const auto url = parse_url(row.text);
    ASSERT_TRUE(url) << row.text << ": " << url.error().message();
    EXPECT_EQ(url->scheme, row.scheme) << row.text;
    EXPECT_EQ(url->host, row.host) << row.text;
    EXPECT_EQ(url->port, row.port) << row.text;
    EXPECT_EQ(url->path, row.path) << row.text;
    EXPECT_EQ(url->query, row.query) << row.text;
    EXPECT_EQ(url->fragment, row.fragment) << row.text;
  }
}

TEST(ParseUrl, RefusesWhatIsNotAnAbsoluteAddress) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "invalid URL: missing scheme"},
      {"/relative/path", "invalid URL: missing scheme"},
      {"1http://host", "invalid URL: missing scheme"},
      {"mailto:someone@example.com", "invalid URL: missing authority"},
      {"http:/one-slash", "invalid URL: missing authority"},
      {"http://host:99999/", "invalid URL: bad port"},
      {"http://host:80a/", "invalid URL: bad port"},
      {"http://[::1/", "invalid URL: unclosed IPv6 address"},
      {"http://[::1]x/", "invalid URL: bad port"},
      {"http://host/with space", "invalid URL: white space or control character"},
      {" http://host/", "invalid URL: white space or control character"},
      {"http://host/\n", "invalid URL: white space or control character"},
  };
  for (const auto& [text, message] : cases) {
    const auto url = parse_url(text);
    ASSERT_FALSE(url) << text;
    EXPECT_EQ(url.error().message(), message) << text;
  }
}

TEST(IsAbsoluteHttpUrl, AcceptsOnlyHttpAndHttpsWithAHost) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"http://host/", true},
      {"https://host", true},
      {"HTTPS://HOST/x", true},
      {"http://", false},
      {"http:///path", false},
      {"ftp://host/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"host/path", false},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(is_absolute_http_url(text), expected) << text;
}

TEST(DecodeForm, KeepsOrderAndDuplicatesAndDecodes) {
  // The text is split at raw & and = before anything is decoded, so "k%3D=v%26w" gives the key
  // "k=" and the value "v&w". Only the first = separates, hence "eq=a=b" has the value "a=b".
  // Empty pieces between & signs are skipped, a name without = gets an empty value, and a broken
  // escape such as "%zz" stays as it is.
  const std::vector<std::pair<const char*, std::vector<FormPair>>> cases = {
      {"", {}},
      {"code=abc&version=2&launch=1", {{"code", "abc"}, {"version", "2"}, {"launch", "1"}}},
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
      {"q=a+b%20c", {{"q", "a b c"}}},
      {"k%3D=v%26w", {{"k=", "v&w"}}},
      {"flag&x=", {{"flag", ""}, {"x", ""}}},
      {"&&x=1&", {{"x", "1"}}},
      {"bad=%zz%4", {{"bad", "%zz%4"}}},
      {"plus=%2B", {{"plus", "+"}}},
      {"utf8=%C3%A9", {{"utf8", "\xC3\xA9"}}},
      {"eq=a=b", {{"eq", "a=b"}}},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(decode_form(text), expected) << text;
}

TEST(EncodeForm, RoundTripsThroughDecodeForm) {
  // The values hold the characters that would break a form if left raw: &, =, + and %. A space
  // becomes + and a real plus becomes %2B, which is what lets decoding tell them apart.
  const std::vector<FormPair> pairs = {{"projectId", "17"}, {"name", "a b&c=d"}, {"x", "\xC3\xA9/+%"}};
  EXPECT_EQ(encode_form(pairs), "projectId=17&name=a+b%26c%3Dd&x=%C3%A9%2F%2B%25");
  EXPECT_EQ(decode_form(encode_form(pairs)), pairs);
}

// Unlike decode_form, this leaves a plus sign alone, since plus stands for a space only in form
// data. Decoding runs once: "100%25" ends as "100%".
TEST(PercentDecode, LeavesPlusAndMalformedSequences) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"a+b", "a+b"}, {"%41%62", "Ab"}, {"%", "%"}, {"%4", "%4"}, {"%G1", "%G1"}, {"100%25", "100%"}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(percent_decode(text), expected) << text;
}

TEST(EncodePathSegment, KeepsUnreservedAndEncodesTheRestInUpperCase) {
  // A slash is encoded, so a segment cannot add a level to the path: "../x" becomes "..%2Fx". Text
  // outside ASCII is encoded byte by byte, so the two bytes of one letter give two escapes.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Emberwake-1.2_3~x", "Emberwake-1.2_3~x"},
      {"a b", "a%20b"},
      {"../x", "..%2Fx"},
      {"?#[]@!$&'()*+,;=:", "%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%3A"},
      {"\xC3\xA9", "%C3%A9"},
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(encode_path_segment(text), expected) << text;
}

// The base may end in a slash or not; one slash separates it from the first segment either way.
// Encoding turns # into %23, which would otherwise start a fragment. With no segments the base is
// returned without an added slash.
TEST(JoinUrl, AddsEncodedSegmentsAfterOneSlash) {
  EXPECT_EQ(join_url("https://cdn/ewake/launcher/", {"1.2.0", "LKLauncher.zip"}),
            "https://cdn/ewake/launcher/1.2.0/LKLauncher.zip");
  EXPECT_EQ(join_url("https://cdn/game", {"Data Files", "a#b.bin"}),
            "https://cdn/game/Data%20Files/a%23b.bin");
  EXPECT_EQ(join_url("https://cdn/game", {}), "https://cdn/game");
}

}  // namespace
}  // namespace lk::net
