/*
 * Checks, repairs, encodes and decodes UTF-8. utf8_sequence_length holds the strict rules, and
 * both the validity check and the repair step through text by its answer, where 0 means that no
 * valid sequence starts at that byte. The encoder and the decoder check nothing and rely on their
 * callers for valid input.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace lk {

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

std::uint8_t byte_at(std::string_view text, std::size_t index) {
  return static_cast<std::uint8_t>(text[index]);
}

bool is_continuation(std::uint8_t byte) {
  return (byte & 0xC0U) == 0x80U;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t index) {
  // The index must be below the text's size, since the lead byte is read without a check.
  const std::size_t left = text.size() - index;
  const std::uint8_t lead = byte_at(text, index);
  if (lead < 0x80U) return 1;
  // 80 to BF are continuation bytes, and C0 and C1 could only start overlong forms of ASCII
  // characters.
  if (lead < 0xC2U) return 0;
  if (lead < 0xE0U) return left >= 2 && is_continuation(byte_at(text, index + 1)) ? 2 : 0;
  if (lead < 0xF0U) {
    if (left < 3) return 0;
    const std::uint8_t second = byte_at(text, index + 1);
    // E0 needs a second byte of A0 or more (no overlong form); ED one below A0 (no surrogate).
    const std::uint8_t low = lead == 0xE0U ? 0xA0U : 0x80U;
    const std::uint8_t high = lead == 0xEDU ? 0x9FU : 0xBFU;
    if (second < low || second > high || !is_continuation(byte_at(text, index + 2))) return 0;
    return 3;
  }
  if (lead < 0xF5U) {
    if (left < 4) return 0;
    const std::uint8_t second = byte_at(text, index + 1);
    // F0 needs 90 or more (no overlong form); F4 stays below 90 (at most U+10FFFF).
    const std::uint8_t low = lead == 0xF0U ? 0x90U : 0x80U;
    const std::uint8_t high = lead == 0xF4U ? 0x8FU : 0xBFU;
    if (second < low || second > high || !is_continuation(byte_at(text, index + 2)) ||
        !is_continuation(byte_at(text, index + 3))) {
      return 0;
    }
    return 4;
  }
  return 0;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    // Skips eight ASCII bytes at once. memcpy allows any alignment, and byte order does not matter
    // because the mask is the same for each byte. A word with a high bit set falls through to one
    // sequence, after which the word test is tried again.
    if (text.size() - index >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + index, sizeof word);
      if ((word & high_bits) == 0) {
        index += 8;
        continue;
      }
    }
    const std::size_t length = utf8_sequence_length(text, index);
    if (length == 0) return false;
    index += length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t index = 0;
  while (index < bytes.size()) {
    const std::size_t length = utf8_sequence_length(bytes, index);
    if (length == 0) {
      // Each bad byte gets its own replacement: a cut-off E2 82 at the end becomes two U+FFFD, as
      // 82 cannot start a sequence either. The result can therefore grow to three times the input.
      out += replacement;
      ++index;
    } else {
      out += bytes.substr(index, length);
      index += length;
    }
  }
  return out;
}

// Surrogates and values above U+10FFFF are not refused, so the caller must keep them out. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t code_point) {
  const auto cp = static_cast<std::uint32_t>(code_point);
  if (cp < 0x80U) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800U) {
    out.push_back(static_cast<char>(0xC0U | (cp >> 6)));
    out.push_back(static_cast<char>(0x80U | (cp & 0x3FU)));
  } else if (cp < 0x10000U) {
    out.push_back(static_cast<char>(0xE0U | (cp >> 12)));
    out.push_back(static_cast<char>(0x80U | ((cp >> 6) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (cp & 0x3FU)));
  } else {
    out.push_back(static_cast<char>(0xF0U | (cp >> 18)));
    out.push_back(static_cast<char>(0x80U | ((cp >> 12) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | ((cp >> 6) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (cp & 0x3FU)));
  }
}

// The length must be the non-zero answer of utf8_sequence_length for this index, as the bytes are
// not checked again.
char32_t decode_utf8(std::string_view text, std::size_t index, std::size_t length) {
  const std::uint8_t lead = byte_at(text, index);
  if (length == 1) return lead;
  // Drops the length marker from the lead byte; each further byte adds six bits. E2 82 AC goes
  // from 2 to 82 to 20AC (hexadecimal).
  const std::uint32_t lead_bits = length == 2 ? 0x1FU : length == 3 ? 0x0FU : 0x07U;
  std::uint32_t cp = lead & lead_bits;
  for (std::size_t i = 1; i < length; ++i)
    cp = (cp << 6) | (byte_at(text, index + i) & 0x3FU);
  return static_cast<char32_t>(cp);
}

}  // namespace lk
