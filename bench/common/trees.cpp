/*
 * Lists the files of a folder tree and compares two trees by name, size and content. files_below
 * gives a sorted list of relative paths, which lets tree_difference walk two trees side by side by
 * index. Contents are read through Reader in pieces of fixed size, so memory use does not grow
 * with the file. Only regular files are looked at; empty folders and permissions play no part in
 * the comparison.
 */
#include "common/trees.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace lk::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPieceBytes = 1 << 20;

class Reader {
 public:
  explicit Reader(const fs::path& path) : m_descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Reader() {
    if (m_descriptor >= 0) ::close(m_descriptor);
  }
  // A copy would close the same descriptor a second time.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool is_open() const { return m_descriptor >= 0; }
  // Fills as much of `buffer` as the file still holds; -1 on error.
  ssize_t fill(std::vector<char>& buffer) {
    std::size_t done = 0;
    // A single read may return less than asked for. Repeating it until the buffer is full means a
    // short count can only be the end of the file, which same_bytes relies on.
    while (done < buffer.size()) {
      const ssize_t got = ::read(m_descriptor, buffer.data() + done, buffer.size() - done);
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
  }

 private:
  int m_descriptor;
};

bool same_bytes(const fs::path& a, const fs::path& b) {
  Reader first(a);
  Reader second(b);
  if (!first.is_open() || !second.is_open()) return false;
  std::vector<char> one(kPieceBytes);
  std::vector<char> two(kPieceBytes);
  while (true) {
    const ssize_t got_one = first.fill(one);
    const ssize_t got_two = second.fill(two);
    // Both buffers are filled completely before the end, so unequal counts mean unequal lengths.
    if (got_one < 0 || got_one != got_two) return false;
    if (std::memcmp(one.data(), two.data(), static_cast<std::size_t>(got_one)) != 0) return false;
    // Both files ended together with no difference. A 2.5 MiB file takes pieces of 1, 1 and 0.5
    // MiB, then this empty one; two empty files match on the first pass.
    if (got_one == 0) return true;
  }
}

}  // namespace

std::vector<TreeFile> files_below(const fs::path& root) {
  std::vector<TreeFile> files;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      files.push_back({item.path().lexically_relative(root).generic_string(), item.file_size()});
    }
  }
  // The directory iterator promises no order, so without sorting two equal trees could be listed
  // differently.
  std::sort(files.begin(), files.end(),
            [](const TreeFile& a, const TreeFile& b) { return a.relative < b.relative; });
  return files;
}

std::uint64_t total_bytes(const std::vector<TreeFile>& files) {
  // The 64-bit start value sets the type of the sum, so a tree above 4 GiB does not overflow it.
  return std::accumulate(files.begin(), files.end(), std::uint64_t{0},
                         [](std::uint64_t sum, const TreeFile& file) { return sum + file.size; });
}

std::string tree_difference(const fs::path& ours, const fs::path& reference) {
  const std::vector<TreeFile> our_files = files_below(ours);
  const std::vector<TreeFile> reference_files = files_below(reference);
  // Equal counts are also what makes the shared index below valid for both lists.
  if (our_files.size() != reference_files.size()) {
    return std::to_string(our_files.size()) + " files instead of " + std::to_string(reference_files.size());
  }
  for (std::size_t i = 0; i < our_files.size(); ++i) {
    const TreeFile& mine = our_files[i];
    const TreeFile& theirs = reference_files[i];
    if (mine.relative != theirs.relative) return "the file " + theirs.relative + " is missing";
    // Sizes come from the listing, so files of different length are told apart without being
    // opened.
    if (mine.size != theirs.size || !same_bytes(ours / mine.relative, reference / theirs.relative)) {
      return "the file " + mine.relative + " differs";
    }
  }
  return {};
}

// Reads the file and drops the data, which leaves it in the system's page cache as far as memory
// allows. A file that cannot be opened or read ends the loop silently.
void read_through(const fs::path& path) {
  Reader reader(path);
  std::vector<char> buffer(kPieceBytes);
  while (reader.is_open() && reader.fill(buffer) > 0) {
  }
}

}  // namespace lk::bench
