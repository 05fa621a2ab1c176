/*
 * Collects the decoded text as raw bytes and repairs it as UTF-8 only at the end, because one
 * character may span several escapes: "%C3%A9" is a single "é".
 */
#include "context/percent_decode.h"

#include <cstddef>

#include "text/ascii.h"
#include "text/utf8.h"

namespace lk::context {

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return to_valid_utf8(bytes);
}

}  // namespace lk::context
