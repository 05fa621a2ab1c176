/*
 * Indexes the local digests by path and keeps each listed entry whose digest isn't confirmed by
 * that index.
 */
#include "patch/update/changed_files.h"

#include <string_view>
#include <unordered_map>

namespace lk {

std::vector<records::ManifestFileEntry> select_changed_files(
    const std::vector<records::ManifestFileEntry>& listed, const std::vector<LocalFileHash>& local) {
  // The views point into `local`, which outlives the map. If a path occurs twice, emplace keeps
  // the first digest.
  std::unordered_map<std::string_view, std::string_view> digest_by_path;
  for (const LocalFileHash& file : local)
    digest_by_path.emplace(file.path, file.sha256);
  std::vector<records::ManifestFileEntry> changed;
  for (const records::ManifestFileEntry& entry : listed) {
    const auto found = digest_by_path.find(entry.path);
    // The empty check keeps an unreadable file from matching an entry whose listed digest is empty
    // too.
    const bool same =
        found != digest_by_path.end() && !found->second.empty() && found->second == entry.sha256;
    if (!same) changed.push_back(entry);
  }
  return changed;
}

}  // namespace lk
