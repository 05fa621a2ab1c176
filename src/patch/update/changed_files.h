// Which listed files a verification replaces.
#pragma once

#include <vector>

#include "patch/update/local_file_scan.h"
#include "records/file_list.h"

namespace lk {

// The listed entries, copied in list order, that have no local file of the
// same path or whose local digest differs from the listed one. Paths match
// byte for byte once the listed "\" separators are read as "/" (the letter
// case counts); digests match whatever the letter case of their hexadecimal
// digits. A local file that could not be read always counts as changed.
std::vector<records::ManifestFileEntry> select_changed_files(
    const std::vector<records::ManifestFileEntry>& listed, const std::vector<LocalFileHash>& local);

}  // namespace lk
