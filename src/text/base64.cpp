#include "text/base64.h"

#include <array>

namespace lk::text {
namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kNotInAlphabet = 0xFF;

std::string_view characters(Base64Alphabet alphabet) {
  return alphabet == Base64Alphabet::standard ? kStandard : kUrlSafe;
}

std::array<std::uint8_t, 256> decoding_table(Base64Alphabet alphabet) {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  std::string_view chars = characters(alphabet);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    table[static_cast<std::uint8_t>(chars[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

std::string describe(char c) {
  auto value = static_cast<std::uint8_t>(c);
  if (value >= 0x21 && value < 0x7F) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("byte 0x") + kHex[value >> 4] + kHex[value & 0x0F];
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes, Base64Alphabet alphabet,
                          Base64Padding padding) {
  std::string_view chars = characters(alphabet);
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text += chars[(group >> 18) & 0x3F];
    text += chars[(group >> 12) & 0x3F];
    text += chars[(group >> 6) & 0x3F];
    text += chars[group & 0x3F];
  }
  std::size_t left = bytes.size() - i;
  if (left > 0) {
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (left == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    text += chars[(group >> 18) & 0x3F];
    text += chars[(group >> 12) & 0x3F];
    if (left == 2) text += chars[(group >> 6) & 0x3F];
    if (padding == Base64Padding::required) text.append(3 - left, '=');
  }
  return text;
}

std::string base64_encode(std::string_view bytes, Base64Alphabet alphabet, Base64Padding padding) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), alphabet,
                       padding);
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text, Base64Alphabet alphabet,
                                                Base64Padding padding) {
  std::string_view body = text;
  if (padding == Base64Padding::required) {
    if (text.size() % 4 != 0) return Error("invalid base64: length is not a multiple of 4");
    std::size_t pad = 0;
    while (pad < 2 && pad < body.size() && body[body.size() - 1 - pad] == '=')
      ++pad;
    body.remove_suffix(pad);
  }
  if (body.size() % 4 == 1) return Error("invalid base64: length leaves one character over");

  static const std::array<std::uint8_t, 256> kStandardTable = decoding_table(Base64Alphabet::standard);
  static const std::array<std::uint8_t, 256> kUrlSafeTable = decoding_table(Base64Alphabet::url_safe);
  const std::array<std::uint8_t, 256>& table =
      alphabet == Base64Alphabet::standard ? kStandardTable : kUrlSafeTable;

  std::vector<std::uint8_t> bytes;
  bytes.reserve(body.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int bits = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    std::uint8_t value = table[static_cast<std::uint8_t>(body[i])];
    if (value == kNotInAlphabet) {
      return Error("invalid base64: invalid character " + describe(body[i]) + " at " + std::to_string(i));
    }
    group = (group << 6) | value;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(group >> bits));
      group &= (1u << bits) - 1;
    }
  }
  if (group != 0) return Error("invalid base64: stray bits in the last character");
  return bytes;
}

}  // namespace lk::text
