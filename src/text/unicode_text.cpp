#include "text/unicode_text.h"

#include "text/case_mapping.h"
#include "text/utf8.h"

namespace lk::text {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes consumed; 0 when the bytes are not valid UTF-8
};

// Decodes one UTF-8 sequence starting at `index` (strict: no overlong forms,
// no surrogates, nothing above U+10FFFF).
Decoded decode_at(std::string_view text, std::size_t index) {
  const std::size_t length = utf8_sequence_length(text, index);
  if (length == 0) return {0, 0};
  return {decode_utf8(text, index, length), length};
}

// Walks the text sequence by sequence: `on_character` gets each valid
// character with its bytes, `on_invalid` each byte that starts no valid one.
template <typename OnCharacter, typename OnInvalid>
void walk_utf8(std::string_view text, OnCharacter on_character, OnInvalid on_invalid) {
  std::size_t index = 0;
  while (index < text.size()) {
    const Decoded decoded = decode_at(text, index);
    if (decoded.length == 0) {
      on_invalid(text[index]);
      ++index;
    } else {
      on_character(decoded.code_point, text.substr(index, decoded.length));
      index += decoded.length;
    }
  }
}

template <typename Fold>
std::string map_characters(std::string_view text, Fold fold) {
  std::string out;
  out.reserve(text.size());
  walk_utf8(
      text, [&](char32_t code_point, std::string_view) { append_utf8(out, fold(code_point)); },
      [&](char byte) { out.push_back(byte); });
  return out;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded decoded = decode_at(text, begin);
    if (decoded.length == 0 || !is_unicode_white_space(decoded.code_point)) break;
    begin += decoded.length;
  }
  std::size_t end = begin;
  std::size_t index = begin;
  while (index < text.size()) {
    const Decoded decoded = decode_at(text, index);
    const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
    if (decoded.length == 0 || !is_unicode_white_space(decoded.code_point)) end = index + length;
    index += length;
  }
  return text.substr(begin, end - begin);
}

std::string unicode_lower(std::string_view text) {
  return map_characters(text, lower_case_of);
}

std::string unicode_upper(std::string_view text) {
  return map_characters(text, upper_case_of);
}

}  // namespace lk::text
