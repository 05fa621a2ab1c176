/*
 * Checks UTF-8 by decoding each sequence and testing the resulting code point; an empty text is
 * valid.
 */
#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>

namespace lk::platform {

namespace {

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

// Length of the sequence that starts with `lead`, 0 when no sequence may start so.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80U) return 1;
  // C0 and C1 could only start overlong two-byte forms, so the later overlong test needs just
  // lengths 3 and 4.
  if (lead >= 0xC2U && lead <= 0xDFU) return 2;
  if (lead >= 0xE0U && lead <= 0xEFU) return 3;
  if (lead >= 0xF0U && lead <= 0xF4U) return 4;
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t index = 0;
  while (index < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[index]);
    const std::size_t length = sequence_length(lead);
    // Refuses a sequence cut off by the end, which keeps the loop below within the text.
    if (length == 0 || index + length > bytes.size()) return false;
    // The mask leaves the payload bits of the lead byte: E2 82 AC starts with 2 and ends as
    // U+20AC.
    std::uint32_t code_point = length == 1 ? lead : lead & (0xFFU >> (length + 1));
    for (std::size_t offset = 1; offset < length; ++offset) {
      const auto next = static_cast<unsigned char>(bytes[index + offset]);
      if (!is_continuation(next)) return false;
      code_point = (code_point << 6) | (next & 0x3FU);
    }
    const bool overlong = (length == 3 && code_point < 0x800U) || (length == 4 && code_point < 0x10000U);
    const bool surrogate = code_point >= 0xD800U && code_point <= 0xDFFFU;
    if (overlong || surrogate || code_point > 0x10FFFFU) return false;
    index += length;
  }
  return true;
}

}  // namespace lk::platform
