#include "text/path_text.h"

#include <system_error>
#include <utility>

#include "text/utf8.h"

namespace lk::text {

namespace fs = std::filesystem;

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// UTF-16 (Windows) or UTF-32 (Linux) wide text as UTF-8, every unit that
// is no character of its own as U+FFFD.
std::string wide_to_utf8(std::wstring_view wide) {
  std::string out;
  for (std::size_t index = 0; index < wide.size(); ++index) {
    const auto unit = static_cast<char32_t>(wide[index]);
    const bool pair_follows =
        index + 1 < wide.size() && is_low_surrogate(static_cast<char32_t>(wide[index + 1]));
    if (is_high_surrogate(unit) && pair_follows) {
      const auto low = static_cast<char32_t>(wide[++index]);
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit) || unit > 0x10FFFF) {
      append_utf8(out, kReplacementCharacter);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

// u8string() copies the bytes on Linux and never fails there; on Windows it
// converts from UTF-16 and throws on an unpaired surrogate.
std::optional<std::string> converted_u8string(const fs::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

std::u8string_view as_char8(std::string_view text) {
  return std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size());
}

}  // namespace

std::string path_to_utf8(const fs::path& path) {
  if (std::optional<std::string> text = converted_u8string(path)) return std::move(*text);
  return wide_to_utf8(path.wstring());
}

std::string generic_path_to_utf8(const fs::path& path) {
  // In the system's own characters, so that nothing converts on the way.
  return path_to_utf8(fs::path(path.generic_string<fs::path::value_type>()));
}

std::optional<std::string> path_to_exact_utf8(const fs::path& path) {
  std::optional<std::string> text = converted_u8string(path);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return text;
}

fs::path utf8_to_path(std::string_view text) {
  // Only Windows converts, and only invalid UTF-8 makes it throw.
  try {
    return fs::path(as_char8(text));
  } catch (const std::system_error&) {
    return fs::path(as_char8(to_valid_utf8(text)));
  }
}

}  // namespace lk::text
