// UTF-8 to UTF-16 and back, for the wide-character Windows functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lk::platform::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);

// nullopt when the text holds an unpaired surrogate.
std::optional<std::string> to_utf8_exact(std::wstring_view text);

}  // namespace lk::platform::win32
