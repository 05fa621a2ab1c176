// The files of a folder tree: listing them, comparing two trees byte for
// byte, and reading a file through so that it sits in the page cache.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lk::bench {

struct TreeFile {
  std::string relative;  // "/" between components
  std::uint64_t size = 0;
};

// The regular files below `root`, sorted by path.
std::vector<TreeFile> files_below(const std::filesystem::path& root);

std::uint64_t total_bytes(const std::vector<TreeFile>& files);

// Empty when both trees hold the same files with the same bytes; otherwise
// the first difference found.
std::string tree_difference(const std::filesystem::path& ours, const std::filesystem::path& reference);

// Reads the file once and drops the bytes.
void read_through(const std::filesystem::path& path);

inline double mib(std::uint64_t bytes) {
  return static_cast<double>(bytes) / (1 << 20);
}

}  // namespace lk::bench
