#include "platform/windows_path.h"

#include <algorithm>
#include <array>

#include "text/ascii.h"
#include "text/utf8.h"

namespace lk::platform {

namespace {

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_forbidden_character(char c) {
  // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass for
  // control characters without this cast.
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7F) return true;
  return std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
}

bool is_safe_component(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return false;
  const char last = component.back();
  // Windows drops trailing dots and blanks, so "a." would open "a" and a name could turn into
  // another one after the check.
  if (last == '.' || last == ' ') return false;
  for (const char c : component) {
    if (is_forbidden_character(c)) return false;
  }
  return !is_windows_reserved_name(component);
}

}  // namespace

bool is_windows_separator(char c) {
  return c == '\\' || c == '/';
}

bool has_windows_drive_prefix(std::string_view path) {
  return path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':';
}

bool is_windows_unc_path(std::string_view path) {
  return path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1]);
}

std::optional<std::string_view> windows_volume_prefix(std::string_view path) {
  if (has_windows_drive_prefix(path)) return path.substr(0, 2);
  if (!is_windows_unc_path(path)) return std::nullopt;
  std::size_t index = 2;
  const auto component_end = [&](std::size_t start) {
    while (start < path.size() && !is_windows_separator(path[start]))
      ++start;
    return start;
  };
  // For "\\server\share\Games" the server ends at 8, the share runs from 9 to 14, and the first 14
  // characters are returned.
  const std::size_t server_end = component_end(index);
  const std::string_view server = path.substr(index, server_end - index);
  // "?" and "." in the server's place mark device paths. A server that reaches the end of the text
  // has no share, and this return also keeps the index below in range.
  if (server.empty() || server == "?" || server == "." || server_end == path.size()) return std::nullopt;
  index = server_end + 1;
  const std::size_t share_end = component_end(index);
  if (share_end == index) return std::nullopt;
  return path.substr(0, share_end);
}

std::optional<std::string_view> windows_path_prefix(std::string_view path) {
  if (has_windows_drive_prefix(path)) return path.substr(0, 2);
  if (!is_windows_unc_path(path)) return std::nullopt;
  // The end of the component that starts at `start`; a verbatim path has
  // only backslashes for separators.
  const auto component_end = [&](std::size_t start, bool verbatim) {
    while (start < path.size() && !(verbatim ? path[start] == '\\' : is_windows_separator(path[start])))
      ++start;
    return start;
  };
  // The server, and the share when one follows it.
  const auto server_and_share = [&](std::size_t start, bool verbatim) {
    const std::size_t server_end = component_end(start, verbatim);
    if (server_end == path.size()) return path;
    return path.substr(0, component_end(server_end + 1, verbatim));
  };
  if (path.size() >= 4 && path.substr(0, 4) == "\\\\?\\") {
    const std::string_view rest = path.substr(4);
    if (rest.size() >= 4 && equal_ignoring_ascii_case(rest.substr(0, 3), "UNC") && rest[3] == '\\')
      return server_and_share(8, true);
    if (has_windows_drive_prefix(rest)) return path.substr(0, 6);
    return path.substr(0, component_end(4, true));
  }
  if (path.size() >= 4 && path[2] == '.' && is_windows_separator(path[3]))
    return path.substr(0, component_end(4, false));
  return server_and_share(2, false);
}

bool is_windows_reserved_name(std::string_view component) {
  // Without a dot, find gives npos and the whole component is the stem. "nul .txt" is cut to "nul
  // " and then, without its blank, to "nul".
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ')
    stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kPlainNames = {"CON", "PRN",    "AUX",
                                                                  "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view name : kPlainNames) {
    if (equal_ignoring_ascii_case(stem, name)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view port = stem.substr(0, 3);
  if (!equal_ignoring_ascii_case(port, "COM") && !equal_ignoring_ascii_case(port, "LPT")) return false;
  // The digits 1 to 9, and the superscripts 1, 2 and 3 that Windows also takes.
  const std::string_view number = stem.substr(3);
  // In UTF-8 each superscript takes two bytes, so these miss the one-byte test below and are
  // compared whole. "COM1" is reserved, while "COM0" and "COM10" are not.
  static constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return std::find(kSuperscripts.begin(), kSuperscripts.end(), number) != kSuperscripts.end();
}

bool is_safe_relative_path(std::string_view path) {
  if (path.empty() || !is_valid_utf8(path)) return false;
  if (is_windows_separator(path.front()) || has_windows_drive_prefix(path)) return false;
  // The path cannot become empty here, as a lone separator was refused above. Only one is removed:
  // "a//" becomes "a/", whose empty last component fails.
  if (is_windows_separator(path.back())) path.remove_suffix(1);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < path.size() && !is_windows_separator(path[end]))
      ++end;
    if (!is_safe_component(path.substr(start, end - start))) return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

bool is_safe_file_name(std::string_view name) {
  // The separators are tested separately because is_safe_relative_path alone would accept "data/".
  return std::none_of(name.begin(), name.end(), is_windows_separator) && is_safe_relative_path(name);
}

}  // namespace lk::platform
