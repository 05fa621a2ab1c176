#include "text/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace lk::text {
namespace {

using enum Base64Alphabet;
using enum Base64Padding;

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

struct Vector {
  std::string bytes;
  const char* text;
  Base64Alphabet alphabet;
  Base64Padding padding;
};

const Vector kVectors[] = {
    // RFC 4648 section 10.
    {"", "", standard, required},
    {"f", "Zg==", standard, required},
    {"fo", "Zm8=", standard, required},
    {"foo", "Zm9v", standard, required},
    {"foob", "Zm9vYg==", standard, required},
    {"fooba", "Zm9vYmE=", standard, required},
    {"foobar", "Zm9vYmFy", standard, required},
    {"f", "Zg", url_safe, none},
    {"fo", "Zm8", url_safe, none},
    {"foobar", "Zm9vYmFy", url_safe, none},
    // The two characters where the alphabets differ.
    {"\xfb\xff\xbf", "+/+/", standard, required},
    {"\xfb\xff\xbf", "-_-_", url_safe, none},
    {"\xfb\xff", "-_8", url_safe, none},
    {"\xfb\xff", "+/8=", standard, required},
    {"\xff", "_w==", url_safe, required},
    {"\xff", "/w", standard, none},
};

TEST(Base64, VectorsEncodeAndDecode) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(base64_encode(v.bytes, v.alphabet, v.padding), v.text) << v.text;
    Result<std::vector<std::uint8_t>> decoded = base64_decode(v.text, v.alphabet, v.padding);
    ASSERT_TRUE(decoded) << v.text << ": " << decoded.error().message();
    EXPECT_EQ(as_text(*decoded), v.bytes) << v.text;
  }
}

TEST(Base64, EveryByteLengthRoundTrips) {
  std::string bytes;
  for (int length = 0; length < 70; ++length) {
    for (Base64Alphabet alphabet : {standard, url_safe}) {
      for (Base64Padding padding : {required, none}) {
        std::string text = base64_encode(bytes, alphabet, padding);
        Result<std::vector<std::uint8_t>> decoded = base64_decode(text, alphabet, padding);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(as_text(*decoded), bytes);
      }
    }
    bytes += static_cast<char>(length * 37 + 11);
  }
}

// Every short text over the characters that matter: whatever decodes must
// encode back to the very same text (one text per byte string).
TEST(Base64, DecodingIsCanonical) {
  const std::string characters = "AQgw/+-_=";
  std::vector<std::string> texts = {""};
  for (std::size_t length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : texts) {
      if (text.size() + 1 != length) continue;
      for (char c : characters)
        longer.push_back(text + c);
    }
    texts.insert(texts.end(), longer.begin(), longer.end());
  }
  int decoded_count = 0;
  for (const std::string& text : texts) {
    for (Base64Alphabet alphabet : {standard, url_safe}) {
      for (Base64Padding padding : {required, none}) {
        Result<std::vector<std::uint8_t>> decoded = base64_decode(text, alphabet, padding);
        if (!decoded) continue;
        ++decoded_count;
        EXPECT_EQ(base64_encode(*decoded, alphabet, padding), text);
      }
    }
  }
  EXPECT_GT(decoded_count, 100);
}

struct Refusal {
  const char* text;
  Base64Alphabet alphabet;
  Base64Padding padding;
  const char* error;
};

TEST(Base64, NonCanonicalTextIsRefused) {
  const Refusal cases[] = {
      {"Zg", standard, required, "invalid base64: length is not a multiple of 4"},
      {"Zm9vYg", standard, required, "invalid base64: length is not a multiple of 4"},
      {"Zm9v\nYmFy", standard, required, "invalid base64: length is not a multiple of 4"},
      {"Zm9 vYmF", url_safe, none, "invalid base64: invalid character byte 0x20 at 3"},
      {"Zg==", url_safe, none, "invalid base64: invalid character '=' at 2"},
      {"Z===", standard, required, "invalid base64: invalid character '=' at 1"},
      {"Zg=a", standard, required, "invalid base64: invalid character '=' at 2"},
      {"Zh==", standard, required, "invalid base64: stray bits in the last character"},
      {"Zm9=", standard, required, "invalid base64: stray bits in the last character"},
      {"Zh", url_safe, none, "invalid base64: stray bits in the last character"},
      {"Zm9vY", url_safe, none, "invalid base64: length leaves one character over"},
      {"+/+/", url_safe, none, "invalid base64: invalid character '+' at 0"},
      {"-_-_", standard, required, "invalid base64: invalid character '-' at 0"},
      {"Zm9v\xc3\xa9", url_safe, none, "invalid base64: invalid character byte 0xc3 at 4"},
  };
  for (const Refusal& c : cases) {
    Result<std::vector<std::uint8_t>> decoded = base64_decode(c.text, c.alphabet, c.padding);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().message(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace lk::text
