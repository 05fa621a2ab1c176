// filelist.json: the remote list of a game version's files. Input only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/result.h"
#include "json/reader.h"
#include "records/schema.h"

namespace lk::records {

struct ManifestFileEntry {
  std::string path;    // relative to the install folder, "/" between folders
  std::string sha256;  // hexadecimal digest of the content
  std::uint64_t size = 0;
  bool important = false;
};

template <>
struct Schema<ManifestFileEntry> {
  static constexpr std::string_view name = "ManifestFileEntry";
  static constexpr auto fields = std::tuple{
      field("path", &ManifestFileEntry::path),
      field("sha256", &ManifestFileEntry::sha256),
      field("size", &ManifestFileEntry::size),
      defaulted_field("important", &ManifestFileEntry::important),
  };
};

struct FileListManifest {
  std::vector<ManifestFileEntry> files;
};

template <>
struct Schema<FileListManifest> {
  static constexpr std::string_view name = "FileListManifest";
  static constexpr auto fields = std::tuple{
      field("files", &FileListManifest::files),
  };
};

// The whole text of filelist.json; nothing of a failed document is kept.
Result<FileListManifest> deserialize_file_list_manifest(std::string_view text);
// The list under "files" and one of its entries, at the reader's position.
Result<std::vector<ManifestFileEntry>> deserialize_manifest_file_entries(json::Reader& reader);
Result<ManifestFileEntry> deserialize_manifest_file_entry(json::Reader& reader);
std::string file_list_manifest_expecting();
std::string manifest_file_entry_expecting();

}  // namespace lk::records
