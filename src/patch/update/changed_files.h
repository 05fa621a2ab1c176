// Which listed files a verification replaces.
#pragma once

#include <vector>

#include "patch/update/local_file_scan.h"
#include "records/file_list.h"

namespace lk {

// The listed entries, copied in list order, that have no local file of the
// same path (byte for byte: letter case and separators count) or whose
// local digest differs byte for byte from the listed one. A local file that
// could not be read always counts as changed.
std::vector<records::ManifestFileEntry> select_changed_files(
    const std::vector<records::ManifestFileEntry>& listed, const std::vector<LocalFileHash>& local);

}  // namespace lk
