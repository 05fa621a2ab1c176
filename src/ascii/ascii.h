// ASCII-only text helpers for protocol and tool text (header names, schemes,
// hosts, device names, command options), where case rules must not depend on
// the locale.
#pragma once

#include <string>
#include <string_view>

namespace lk {

constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Removes spaces, tabs, carriage returns and line feeds at both ends.
std::string_view trim_blanks(std::string_view text);

}  // namespace lk
