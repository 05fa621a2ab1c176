#include "patch/update/local_file_scan.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "crypto/sha256_many_files.h"
#include "patch/update/listed_path.h"
#include "platform/files.h"
#include "text/path_text.h"

namespace lk {
namespace {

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

// The walk's answers, in its order, and the hashing threads' share of the
// files among them: hashing starts with the first file found, not after the
// walk. Elements of a deque stay where they are while it grows, so each
// digest is written in place.
class FoundFiles {
 public:
  explicit FoundFiles(std::size_t threads) : m_hand_out(threads) {}

  // A pipe, socket or device (not `regular`) is never opened (a pipe would
  // block the scan): it counts as a file that cannot be read.
  void add(const std::filesystem::path& path, std::string relative, bool regular) {
    LocalFileHash& hash = m_hashes.emplace_back();
    hash.path = std::move(relative);
    if (regular) m_hand_out.add({path, &hash.sha256});
  }

  void finish() { m_hand_out.finish(); }
  crypto::FileHandOut& hand_out() { return m_hand_out; }

  // The answers in the walk's order, once every thread is done.
  std::vector<LocalFileHash> hashes() && {
    return {std::make_move_iterator(m_hashes.begin()), std::make_move_iterator(m_hashes.end())};
  }

 private:
  crypto::FileHandOut m_hand_out;
  std::deque<LocalFileHash> m_hashes;
};

void walk(const std::filesystem::path& folder, const std::string& prefix, const ListedNames& names,
          FoundFiles& found) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    // The entry's type as the listing gave it, where the system tells it
    // (no call per entry); asked for otherwise. A link is never followed.
    const Result<platform::EntryKind> kind = platform::listed_entry_kind(*it);
    if (!kind || *kind == platform::EntryKind::Symlink || *kind == platform::EntryKind::Missing) continue;
    const std::string name = text::path_to_utf8(it->path().filename());
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    if (*kind == platform::EntryKind::Directory) {
      if (names.folders.contains(relative)) walk(it->path(), relative, names, found);
    } else if (names.files.contains(relative)) {
      found.add(it->path(), relative, *kind == platform::EntryKind::RegularFile);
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
  const std::size_t count = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(listed.size(), 1));
  FoundFiles found(count);
  std::atomic<bool> cancelled{false};
  // An unreadable file keeps an empty digest.
  const auto work = [&](std::span<std::uint8_t> buffer) {
    if (!crypto::sha256_many_files_hex(found.hand_out(), buffer, cancel)) cancelled.store(true);
  };
  // One piece of memory for every worker's buffer, made and let go here:
  // a buffer of each worker's own would be mapped and unmapped while the
  // others work, each time stopping them all for the address-space change.
  const std::size_t buffer_bytes = crypto::sha256_many_files_buffer_bytes();
  const std::unique_ptr<std::uint8_t[]> buffers(new std::uint8_t[count * buffer_bytes]);
  const auto buffer_of = [&](std::size_t worker) {
    return std::span(buffers.get() + worker * buffer_bytes, buffer_bytes);
  };
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 1; i < count; ++i)
      workers.emplace_back(work, buffer_of(i));
    walk(game_folder, "", listed_names(listed), found);
    found.finish();
    work(buffer_of(0));
  }
  if (cancelled.load()) return Error("operation cancelled");
  return std::move(found).hashes();
}

}  // namespace lk
