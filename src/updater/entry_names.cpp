#include "updater/entry_names.h"

#include "archive/entry_name.h"
#include "platform/windows_path.h"

namespace lk::updater {
namespace {

template <typename Visit>
void for_each_component(std::string_view name, Visit visit) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    // The extra round at i == size closes the last component; empty ones are skipped, so "a//b/"
    // visits "a" and "b".
    if (i == name.size() || platform::is_windows_separator(name[i])) {
      if (i > start) visit(name.substr(start, i - start));
      start = i + 1;
    }
  }
}

bool has_parent_component(std::string_view name) {
  bool found = false;
  for_each_component(name, [&](std::string_view component) { found = found || component == ".."; });
  return found;
}

}  // namespace

bool is_enclosed_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.empty()) return true;
  if (platform::is_windows_separator(name.front()) || platform::has_windows_drive_prefix(name)) return false;
  long depth = 0;
  bool climbs = false;
  for_each_component(name, [&](std::string_view component) {
    if (component == ".") return;
    depth += component == ".." ? -1 : 1;
    // Once set, climbs stays set: "a/../../b" runs through 1, 0, -1, 0 and is refused, while
    // "a/../b" never drops below 0.
    climbs = climbs || depth < 0;
  });
  return !climbs;
}

Result<std::vector<std::string>> stage_entry_components(std::string_view name) {
  if (!is_enclosed_name(name)) return Error("zip entry rejected: " + archive::printable_entry_name(name));
  if (has_parent_component(name))
    return Error("zip path traversal detected: " + archive::printable_entry_name(name));
  return archive::safe_entry_components(name);
}

Result<std::vector<std::string>> in_place_entry_components(std::string_view name) {
  Result<std::vector<std::string>> components = archive::safe_entry_components(name);
  if (!is_enclosed_name(name) || !components)
    return Error("unsafe zip entry rejected: " + archive::printable_entry_name(name));
  return components;
}

}  // namespace lk::updater
