// Paths as UTF-8 text and text as paths, byte for byte the same on every
// system. Every path that goes into JSON, the debug log, a message or a
// command line, and every path made from such text, passes here. On Windows
// path(std::string) reads the bytes in the C runtime's code page (each byte
// a character of its own, so "é" becomes "Ã©"), while path::string() gives
// UTF-8 and throws on a name that is not valid UTF-16: text and paths do not
// make a round trip there without these.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lk::text {

// The path as UTF-8. A Windows path that is not valid UTF-16 (an unpaired
// surrogate) has U+FFFD in its place; a Linux path keeps its bytes, valid
// UTF-8 or not.
std::string path_to_utf8(const std::filesystem::path& path);

// The same with "/" between the names on every system, as archives, file
// lists and journals name files.
std::string generic_path_to_utf8(const std::filesystem::path& path);

// The path as UTF-8 when it is valid Unicode; nullopt for an unpaired
// surrogate on Windows or bytes that are not UTF-8 on Linux. For text that
// must name the same file again when read back.
std::optional<std::string> path_to_exact_utf8(const std::filesystem::path& path);

// The path that the UTF-8 text names. On Windows invalid UTF-8 becomes
// U+FFFD; on Linux the bytes are kept.
std::filesystem::path utf8_to_path(std::string_view text);

}  // namespace lk::text
