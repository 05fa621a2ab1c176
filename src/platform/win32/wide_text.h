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

// The path as UTF-8 text; path::string() gives the ANSI code page here.
std::string path_text(const std::filesystem::path& path);

}  // namespace lk::platform::win32
