/*
 * Doubles each single quote character by walking the bytes of UTF-8 text, copying other bytes one
 * at a time.
 */
#include "platform/powershell_quotes.h"

namespace lk::platform {

namespace {

// U+2018 to U+201B in UTF-8: E2 80 98 to E2 80 9B.
std::size_t single_quote_length(std::string_view text, std::size_t index) {
  if (text[index] == '\'') return 1;
  // The length test guards the reads of the next two bytes.
  const bool curly = text.size() - index >= 3 && text[index] == '\xE2' && text[index + 1] == '\x80' &&
                     text[index + 2] >= '\x98' && text[index + 2] <= '\x9B';
  return curly ? 3 : 0;
}

}  // namespace

std::string double_single_quotes(std::string_view text) {
  std::string doubled;
  doubled.reserve(text.size());
  for (std::size_t index = 0; index < text.size();) {
    const std::size_t quote = single_quote_length(text, index);
    if (quote == 0) {
      doubled += text[index++];
      continue;
    }
    // The whole character is repeated, not its bytes: E2 80 99 becomes E2 80 99 E2 80 99.
    const std::string_view character = text.substr(index, quote);
    doubled.append(character).append(character);
    index += quote;
  }
  return doubled;
}

}  // namespace lk::platform
