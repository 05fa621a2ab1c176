/*
 * Splits a listed path into checked components and joins them again, either as a local path or as
 * a download address.
 */
#include "patch/update/listed_path.h"

#include <algorithm>

#include "archive/entry_name.h"
#include "net/url.h"

namespace lk {

Result<std::vector<std::string>> listed_path_components(std::string_view listed_path) {
  Result<std::vector<std::string>> components = archive::safe_entry_components(listed_path);
  if (!components) return components.error();
  // The component check alone isn't enough: a trailing separator leaves no trace in the
  // components, so "data/" would pass for a file named "data".
  if (archive::names_folder(listed_path)) {
    return Error("unsafe entry name: names a folder (" + std::string(listed_path) + ")");
  }
  return components;
}

std::filesystem::path listed_file_target(const std::filesystem::path& game_folder,
                                         const std::vector<std::string>& components) {
  return archive::path_below(game_folder, components);
}

std::string listed_file_address(std::string_view version_address,
                                const std::vector<std::string>& components) {
  std::string address(version_address);
  for (const std::string& component : components) {
    address += '/';
    // Encoding happens per component, so the separators added here stay separators: "data" and "a
    // b.bin" become "/data/a%20b.bin" after the version address.
    address += net::encode_path_segment(component);
  }
  return address;
}

std::string forward_slashed(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace lk
