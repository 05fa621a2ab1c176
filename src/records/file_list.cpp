/*
 * Binds the shared JSON templates to the file list records as plain functions. The whole-text form
 * also rejects anything after the value, while the two reader forms stop behind theirs, so the
 * caller goes on reading the surrounding text.
 */
#include "records/file_list.h"

#include "records/json_form.h"

namespace lk::records {

Result<FileListManifest> deserialize_file_list_manifest(std::string_view text) {
  return from_json_text<FileListManifest>(text);
}

Result<std::vector<ManifestFileEntry>> deserialize_manifest_file_entries(json::Reader& reader) {
  return from_json_reader<std::vector<ManifestFileEntry>>(reader);
}

Result<ManifestFileEntry> deserialize_manifest_file_entry(json::Reader& reader) {
  return from_json_reader<ManifestFileEntry>(reader);
}

std::string file_list_manifest_expecting() {
  return type_name<FileListManifest>();
}

std::string manifest_file_entry_expecting() {
  return type_name<ManifestFileEntry>();
}

}  // namespace lk::records
