/*
 * Checks which manifest entries select_changed_files picks when it compares them with the hashes
 * of local files.
 */
#include "patch/update/changed_files.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

records::ManifestFileEntry entry(std::string path, std::string sha256) {
  return {std::move(path), std::move(sha256), 1, false};
}

std::vector<std::string> paths(const std::vector<records::ManifestFileEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries)
    out.push_back(e.path);
  return out;
}

// Paths match by exact case, so "Case" is not found as "case", while hashes ignore case: "EE"
// equals "ee". Backslash and slash name the same path. An empty hash on both sides still counts as
// changed. Local files that are not listed are ignored, and the result follows the manifest's
// order, not the local one.
TEST(ChangedFilesTest, SelectsMissingDifferentAndUnreadableInListOrder) {
  const std::vector<records::ManifestFileEntry> listed = {
      entry("same", "aa"), entry("different", "bb"), entry("missing", "cc"),   entry("unreadable", ""),
      entry("Case", "dd"), entry("upper", "EE"),     entry("dir\\file", "a1"), entry("dir\\other", "b2"),
  };
  const std::vector<LocalFileHash> local = {
      {"different", "b0"}, {"same", "aa"},  {"unreadable", ""}, {"case", "dd"},
      {"upper", "ee"},     {"extra", "ff"}, {"dir/file", "A1"}, {"dir/other", "b3"},
  };
  EXPECT_EQ(paths(select_changed_files(listed, local)),
            (std::vector<std::string>{"different", "missing", "unreadable", "Case", "dir\\other"}));
}

TEST(ChangedFilesTest, EmptyFolderSelectsEverything) {
  const std::vector<records::ManifestFileEntry> listed = {entry("a", "1"), entry("b", "2")};
  EXPECT_EQ(paths(select_changed_files(listed, {})), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace lk
