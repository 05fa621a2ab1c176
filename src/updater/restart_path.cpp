/*
 * Tests by text alone whether one path lies below another. Both are split into components the same
 * way, the folder's components must begin the program's, and the rest is returned. The file system
 * is not consulted, so neither path needs to exist.
 */
#include "updater/restart_path.h"

#include <algorithm>

#include "platform/windows_path.h"
#include "text/ascii.h"

namespace lk::updater {
namespace {

// The components in order; a rooted path starts with an empty component.
std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> components;
  // Keeps rooted and relative paths apart: "\a" gives "" and "a", while "a" gives just "a".
  if (!path.empty() && platform::is_windows_separator(path.front())) components.emplace_back();
  std::string current;
  auto finish = [&] {
    if (!current.empty() && current != ".") components.push_back(current);
    current.clear();
  };
  for (char c : path) {
    if (platform::is_windows_separator(c)) {
      finish();
    } else {
      current += c;
    }
  }
  finish();
  return components;
}

bool same_component(const std::string& a, const std::string& b, bool first) {
  // Only a bare drive such as "C:" ignores case: "C:\App" contains "c:\App\x.exe" but not
  // "C:\app\x.exe".
  if (first && platform::has_windows_drive_prefix(a) && a.size() == 2) return equal_ignoring_ascii_case(a, b);
  return a == b;
}

}  // namespace

std::optional<std::vector<std::string>> restart_below_target(std::string_view target,
                                                             std::string_view restart) {
  const std::vector<std::string> folder = path_components(target);
  std::vector<std::string> program = path_components(restart);
  // Equal length means the folder itself, not something in it; the check also keeps program[i] in
  // range below.
  if (folder.empty() || program.size() <= folder.size()) return std::nullopt;
  if (std::find(program.begin(), program.end(), "..") != program.end()) return std::nullopt;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (!same_component(folder[i], program[i], i == 0)) return std::nullopt;
  }
  program.erase(program.begin(), program.begin() + static_cast<std::ptrdiff_t>(folder.size()));
  return program;
}

}  // namespace lk::updater
