// The local side of a verification: the digests of the game folder's files
// that the file list names.
//
// The folder is walked without following links; folders and links are not
// files, and an entry the walk cannot read is skipped. Of the files found,
// only those whose path (relative, "/" between components) equals a listed
// path byte for byte are read, so nothing else in the folder is opened and
// the set of files judged present is the walk's. They are hashed on several
// threads; the answer keeps the walk's order whatever order they finish in.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "records/file_list.h"

namespace lk {

struct LocalFileHash {
  std::string path;    // relative to the game folder, "/" between components
  std::string sha256;  // 64 lower-case hexadecimal digits; empty when the file could not be read
};

// Threads the scan hashes on by default: the machine's cores, at most 16.
std::size_t default_hash_threads();

// An empty list when the folder does not exist. Fails only with
// "operation cancelled" when the flag is set while files are being read.
Result<std::vector<LocalFileHash>> scan_listed_files(const std::filesystem::path& game_folder,
                                                     const std::vector<records::ManifestFileEntry>& listed,
                                                     const std::atomic<bool>& cancel,
                                                     std::size_t threads = default_hash_threads());

}  // namespace lk
