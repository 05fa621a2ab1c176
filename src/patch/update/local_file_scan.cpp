#include "patch/update/local_file_scan.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "crypto/sha256.h"
#include "patch/update/listed_path.h"

namespace lk {
namespace {

// A piece that stays in the core's cache while it is hashed.
constexpr std::size_t kReadBytes = 128 * 1024;

// What the walk may enter and which files it keeps.
struct ListedNames {
  std::unordered_set<std::string> files;
  std::unordered_set<std::string> folders;  // every folder prefix of a listed file
};

ListedNames listed_names(const std::vector<records::ManifestFileEntry>& listed) {
  ListedNames names;
  for (const records::ManifestFileEntry& entry : listed) {
    const std::string path = forward_slashed(entry.path);
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      names.folders.insert(path.substr(0, slash));
    }
    names.files.insert(path);
  }
  return names;
}

struct FoundFile {
  std::filesystem::path path;
  std::string relative;
  // A pipe, socket or device is never opened (a pipe would block the
  // scan): it counts as a file that cannot be read.
  bool regular = true;
};

void walk(const std::filesystem::path& folder, const std::string& prefix, const ListedNames& names,
          std::vector<FoundFile>& found) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    // The entry's type as the listing gave it, where the system tells it
    // (no call per entry); asked for otherwise.
    std::error_code status_error;
    if (it->is_symlink(status_error) || status_error) continue;
    const std::string name = it->path().filename().string();
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    const bool is_folder = it->is_directory(status_error);
    if (status_error) continue;
    if (is_folder) {
      if (names.folders.contains(relative)) walk(it->path(), relative, names, found);
    } else if (names.files.contains(relative)) {
      found.push_back({it->path(), relative, it->is_regular_file(status_error) && !status_error});
    }
  }
}

}  // namespace

std::size_t default_hash_threads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
}

Result<std::vector<LocalFileHash>> scan_listed_files(const std::filesystem::path& game_folder,
                                                     const std::vector<records::ManifestFileEntry>& listed,
                                                     const std::atomic<bool>& cancel, std::size_t threads) {
  std::vector<FoundFile> found;
  walk(game_folder, "", listed_names(listed), found);

  std::vector<LocalFileHash> hashes(found.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> cancelled{false};
  const auto work = [&](std::span<std::uint8_t> buffer) {
    for (std::size_t index = next++; index < found.size() && !cancelled.load(); index = next++) {
      hashes[index].path = found[index].relative;
      if (!found[index].regular) continue;
      // An unreadable file keeps an empty digest.
      Result<std::optional<std::string>> digest = crypto::sha256_file_hex(found[index].path, buffer, cancel);
      if (digest && !*digest) cancelled.store(true);
      if (digest && *digest) hashes[index].sha256 = std::move(**digest);
    }
  };
  const std::size_t count = std::min(std::max<std::size_t>(threads, 1), found.size());
  // One piece of memory for every worker's buffer, made and let go here:
  // a buffer of each worker's own would be mapped and unmapped while the
  // others work, each time stopping them all for the address-space change.
  const std::unique_ptr<std::uint8_t[]> buffers(
      new std::uint8_t[std::max<std::size_t>(count, 1) * kReadBytes]);
  const auto buffer_of = [&](std::size_t worker) {
    return std::span(buffers.get() + worker * kReadBytes, kReadBytes);
  };
  std::vector<std::jthread> workers;
  for (std::size_t i = 1; i < count; ++i)
    workers.emplace_back(work, buffer_of(i));
  work(buffer_of(0));
  workers.clear();
  if (cancelled.load()) return Error("operation cancelled");
  return hashes;
}

}  // namespace lk
