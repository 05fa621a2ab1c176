// PowerShell's quoting rule for text put between single quotes or into a
// single-quoted here-string, portable so that every system tests the
// scripts built with it.
#pragma once

#include <string>
#include <string_view>

namespace lk::platform {

// The text with every character that PowerShell reads as a single quote
// (the apostrophe and U+2018 to U+201B) doubled, as it must stand between
// single quotes to be taken unchanged. In a single-quoted here-string it
// keeps any line of the text from ending the string early.
std::string double_single_quotes(std::string_view text);

}  // namespace lk::platform
