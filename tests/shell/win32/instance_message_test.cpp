/*
 * Checks the message that carries a start from one instance to another: a four-byte length, then a
 * JSON object with args and cwd. Valid starts must survive encoding and decoding unchanged, and
 * damaged messages must be refused with the expected text.
 */
#include "shell/win32/instance_message.h"

#include <gtest/gtest.h>

namespace lk::shell::win32 {
namespace {

TEST(InstanceMessage, RoundTripsEveryStart) {
  const InstanceStart starts[] = {
      {{"C:\\Program Files\\LKLauncher\\LKLauncher.exe"}, "C:\\"},
      {{"lklauncher", "", "a \"b\" \\c", "\u00e9\ud55c"}, "D:\\\u00fc \u6f22"},
      {{}, ""},
  };
  for (const InstanceStart& start : starts) {
    std::string message = encode_instance_start(start);
    EXPECT_EQ(instance_message_length(message), message.size() - 4);
    Result<InstanceStart> decoded = decode_instance_start(message);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    EXPECT_EQ(*decoded, start);
  }
}

// Writes the body's size lowest byte first, then the body: "{}" becomes 02 00 00 00 followed by
// the two braces.
std::string framed(std::string_view body) {
  std::string message;
  for (int shift = 0; shift < 32; shift += 8)
    message += static_cast<char>((body.size() >> shift) & 0xFF);
  return message + std::string(body);
}

TEST(InstanceMessage, RefusesWhatIsNotAWholeStart) {
  // Cutting framed("{}") to 5 bytes leaves one body byte where the length says 2. The bytes 00 00
  // 20 00 announce 2,097,152 bytes, which is refused as too long although no body follows.
  const std::pair<std::string, std::string_view> cases[] = {
      {std::string("\x02\x00", 2), "the start message is shorter than its length"},
      {framed("{}").substr(0, 5), "the start message does not have the length it gives"},
      {framed("{}") + "x", "the start message does not have the length it gives"},
      {std::string("\x00\x00\x20\x00", 4), "the start message is too long"},
      {framed("[1,"), "the start message is not JSON"},
      {framed(R"({"args":[]})"), "the start message has no arguments and folder"},
      {framed(R"({"args":"x","cwd":"C:\\"})"), "the start message has no arguments and folder"},
      {framed(R"({"args":["a",1],"cwd":"C:\\"})"), "an argument of the start message is not text"},
  };
  for (const auto& [message, expected] : cases) {
    SCOPED_TRACE(expected);
    Result<InstanceStart> decoded = decode_instance_start(message);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message(), expected);
  }
}

}  // namespace
}  // namespace lk::shell::win32
