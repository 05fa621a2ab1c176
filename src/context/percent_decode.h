#pragma once

#include <string>
#include <string_view>

namespace lk::context {

// Decodes %XX escapes (a "%" not followed by two hex digits stays as it is)
// and replaces every byte sequence that is not UTF-8 with U+FFFD.
std::string percent_decode(std::string_view text);

}  // namespace lk::context
