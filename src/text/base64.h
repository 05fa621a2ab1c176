// Base64 (RFC 4648) with the standard alphabet (section 4: "+", "/") or the
// URL-safe one (section 5: "-", "_"), with or without "=" padding.
//
// Decoding is strict and canonical: no white space, no character of the
// other alphabet, padding exactly when asked for, and no stray bits in the
// last character, so every text decodes to one byte string and back to
// itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::text {

enum class Base64Alphabet { standard, url_safe };
enum class Base64Padding { required, none };

std::string base64_encode(std::span<const std::uint8_t> bytes, Base64Alphabet alphabet,
                          Base64Padding padding);
std::string base64_encode(std::string_view bytes, Base64Alphabet alphabet, Base64Padding padding);

// Fails with a description of the first fault ("invalid character '+' at 4").
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text, Base64Alphabet alphabet,
                                                Base64Padding padding);

}  // namespace lk::text
