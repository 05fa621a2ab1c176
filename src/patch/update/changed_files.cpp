/*
 * Looks up each listed file's digest among the scanned local files and keeps the entries that do
 * not match.
 */
#include "patch/update/changed_files.h"

#include <string_view>
#include <unordered_map>

#include "patch/update/listed_path.h"
#include "text/ascii.h"

namespace lk {

std::vector<records::ManifestFileEntry> select_changed_files(
    const std::vector<records::ManifestFileEntry>& listed, const std::vector<LocalFileHash>& local) {
  // The views point into `local`, which outlives the map. If a path occurs twice, emplace() keeps
  // the first digest.
  std::unordered_map<std::string_view, std::string_view> digest_by_path;
  for (const LocalFileHash& file : local)
    digest_by_path.emplace(file.path, file.sha256);
  std::vector<records::ManifestFileEntry> changed;
  for (const records::ManifestFileEntry& entry : listed) {
    const auto found = digest_by_path.find(forward_slashed(entry.path));
    // An empty digest never matches, not even an empty listed one.
    const bool same = found != digest_by_path.end() && !found->second.empty() &&
                      equal_ignoring_ascii_case(found->second, entry.sha256);
    if (!same) changed.push_back(entry);
  }
  return changed;
}

}  // namespace lk
