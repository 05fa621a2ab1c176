/*
 * Turns an archive entry's name into path components that stay below a chosen root, or into an
 * error giving the reason. Whole-name checks run first, then the name is split and each part is
 * checked, so one bad part refuses the entire name. path_below does no checking of its own and
 * relies on components that have already passed. Nothing here touches the file system or keeps
 * state.
 */
#include "archive/entry_name.h"

#include <array>
#include <cstdint>

#include "text/ascii.h"
#include "text/path_text.h"
#include "text/utf8.h"

namespace lk::archive {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool holds_control_character(std::string_view text) {
  for (char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters without this cast.
    auto value = static_cast<std::uint8_t>(c);
    if (value < 0x20 || value == 0x7F) return true;
  }
  return false;
}

// Windows opens a device for these base names whatever the extension, and
// ignores spaces before the extension.
bool names_device(std::string_view component) {
  static constexpr std::array<std::string_view, 32> kDevices = {
      "CON",  "PRN",  "AUX",       "NUL",       "CONIN$",    "CONOUT$",   "COM0",      "COM1",
      "COM2", "COM3", "COM4",      "COM5",      "COM6",      "COM7",      "COM8",      "COM9",
      "LPT0", "LPT1", "LPT2",      "LPT3",      "LPT4",      "LPT5",      "LPT6",      "LPT7",
      "LPT8", "LPT9", "COM\u00B9", "COM\u00B2", "COM\u00B3", "LPT\u00B9", "LPT\u00B2", "LPT\u00B3",
  };
  // Cuts at the first dot, not the last: "nul.tar.gz" gives "nul", and "CON .txt" gives "CON " and
  // then "CON".
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ')
    base.remove_suffix(1);
  for (std::string_view device : kDevices) {
    if (equal_ignoring_ascii_case(base, device)) return true;
  }
  return false;
}

Error unsafe(std::string_view why, std::string_view name) {
  return Error("unsafe entry name: " + std::string(why) + " (" + printable_entry_name(name) + ")");
}

}  // namespace

std::string printable_entry_name(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : name) {
    auto value = static_cast<std::uint8_t>(c);
    if (value < 0x20 || value == 0x7F) {
      out += "\\x";
      out += kHex[value >> 4];
      out += kHex[value & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

Result<std::vector<std::string>> safe_entry_components(std::string_view name) {
  // Must come first, since front() below is undefined on an empty view.
  if (name.empty()) return unsafe("empty", name);
  if (holds_control_character(name)) return unsafe("holds a control character", name);
  if (!is_valid_utf8(name)) return unsafe("not valid UTF-8", name);
  if (is_separator(name.front())) return unsafe("absolute", name);
  if (name.size() >= 2 && name[1] == ':') return unsafe("holds a drive letter", name);
  if (name.find(':') != std::string_view::npos) return unsafe("holds \":\"", name);

  std::vector<std::string> components;
  std::size_t start = 0;
  // "<=" allows a last pass at the very end: "a/b/" has a pass at start 4 that yields an empty
  // component, which is dropped.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end]))
      ++end;
    std::string_view component = name.substr(start, end - start);
    start = end + 1;
    // Has to precede the trailing-dot check, or "./a" would be refused.
    if (component.empty() || component == ".") continue;
    if (component == "..") return unsafe("holds a \"..\" component", name);
    if (component.back() == '.' || component.back() == ' ') {
      return unsafe("a component ends with a dot or a space", name);
    }
    if (names_device(component)) return unsafe("names a device", name);
    components.emplace_back(component);
  }
  // Reached by names such as "./", whose parts all collapse.
  if (components.empty()) return unsafe("names no file", name);
  return components;
}

std::filesystem::path path_below(const std::filesystem::path& root,
                                 const std::vector<std::string>& components) {
  std::filesystem::path path = root;
  for (const std::string& component : components)
    path /= text::utf8_to_path(component);
  return path;
}

bool names_folder(std::string_view name) {
  return !name.empty() && is_separator(name.back());
}

}  // namespace lk::archive
