#include "platform/message_box/powershell_command.h"

#include "text/base64.h"
#include "text/utf8.h"

namespace lk::platform {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

void append_unit(std::string& out, char32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

// PowerShell reads an encoded command as UTF-16 little-endian.
std::string utf16le_bytes(std::string_view text) {
  std::string bytes;
  // Enough for any input: one byte yields at most two, and a four-byte sequence yields a surrogate
  // pair of four.
  bytes.reserve(text.size() * 2);
  for (std::size_t index = 0; index < text.size();) {
    const std::size_t length = utf8_sequence_length(text, index);
    const char32_t code_point = length == 0 ? kReplacementCharacter : decode_utf8(text, index, length);
    // A byte that starts no valid sequence is skipped alone, so decoding resumes at the next one.
    index += length == 0 ? 1 : length;
    if (code_point < 0x10000) {
      append_unit(bytes, code_point);
      continue;
    }
    // U+1F600 leaves 0xF600 here, which gives the units 0xD83D and 0xDE00.
    const char32_t above = code_point - 0x10000;
    append_unit(bytes, 0xD800 + (above >> 10));
    append_unit(bytes, 0xDC00 + (above & 0x3FF));
  }
  return bytes;
}

}  // namespace

std::vector<std::string> powershell_arguments(std::string_view script) {
  return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-EncodedCommand",
          text::base64_encode(utf16le_bytes(script), text::Base64Alphabet::standard,
                              text::Base64Padding::required)};
}

}  // namespace lk::platform
