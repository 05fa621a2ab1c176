// Entry names of archives written without the UTF-8 flag are code page 437
// (the original IBM PC character set); this turns them into UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lk::archive {

// Bytes below 0x80 are ASCII and stay as they are; every byte above maps to
// its CP437 character, so the result is always valid UTF-8.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace lk::archive
