// What the machine itself can do, measured with its own tools: N copies of
// `cp` or `openssl dgst` at once, each given a share of the files balanced
// by bytes, and the SHA-256 speed of one core from `openssl speed`.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/programs.h"
#include "common/trees.h"

namespace lk::bench {

// `files` in `count` groups of about equal bytes (largest first, each to the
// lightest group so far); empty groups are left out.
std::vector<std::vector<TreeFile>> balanced_groups(std::vector<TreeFile> files, std::size_t count);

// `count` copies of `cp -r --parents` run in `source`, together copying every
// file into `target`, whose folders must exist (make_folders_of): copies
// racing to make the same folder fail.
std::vector<Program> parallel_copy(const std::filesystem::path& source, const std::vector<TreeFile>& files,
                                   const std::filesystem::path& target, std::size_t count);

// Makes below `target` every folder that holds one of the files.
void make_folders_of(const std::vector<TreeFile>& files, const std::filesystem::path& target);

// `count` copies of `openssl dgst -sha256` run in `root`, together hashing
// every file; their digests go to files in `output_folder`.
std::vector<Program> parallel_openssl_dgst(const std::filesystem::path& root,
                                           const std::vector<TreeFile>& files,
                                           const std::filesystem::path& output_folder, std::size_t count);

// Bytes per second one core hashes with SHA-256 (`openssl speed -evp
// sha256`, 16 KiB blocks), or none when openssl fails.
std::optional<double> sha256_bytes_per_second_per_core();

}  // namespace lk::bench
