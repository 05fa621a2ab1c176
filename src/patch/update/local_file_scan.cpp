#include "patch/update/local_file_scan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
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

struct FoundFile {
  std::filesystem::path path;
  std::string relative;
  // A pipe, socket or device is never opened (a pipe would block the
  // scan): it counts as a file that cannot be read.
  bool regular = true;
};

// The files the walk has found so far, handed to the hashing threads while
// it goes on: hashing starts with the first file found, not after the walk.
class FoundFiles {
 public:
  explicit FoundFiles(std::size_t threads) : m_threads(threads) {}

  void add(FoundFile file) {
    {
      std::lock_guard lock(m_mutex);
      m_files.push_back(std::move(file));
      m_hashes.emplace_back();
    }
    m_more.notify_one();
  }

  void finish() {
    {
      std::lock_guard lock(m_mutex);
      m_finished = true;
    }
    m_more.notify_all();
  }

  struct Task {
    const FoundFile& file;
    LocalFileHash& hash;
  };

  // The next file to hash and the place of its answer (elements of a deque
  // stay where they are while it grows). A thread hashing no file waits for
  // one, and gets none once the walk has ended and every file was taken. A
  // thread hashing `open` files gets one at once, and only while the files
  // waiting leave each thread at least that many.
  std::optional<Task> take(std::size_t open) {
    std::unique_lock lock(m_mutex);
    if (open == 0) m_more.wait(lock, [&] { return m_taken < m_files.size() || m_finished; });
    const std::size_t waiting = m_files.size() - m_taken;
    const std::size_t share = (waiting + m_threads - 1) / m_threads;
    if (waiting == 0 || (open > 0 && open >= share)) return std::nullopt;
    const std::size_t index = m_taken++;
    return Task{m_files[index], m_hashes[index]};
  }

  // The answers in the walk's order, once every thread is done.
  std::vector<LocalFileHash> hashes() && {
    return {std::make_move_iterator(m_hashes.begin()), std::make_move_iterator(m_hashes.end())};
  }

 private:
  const std::size_t m_threads;
  std::mutex m_mutex;
  std::condition_variable m_more;
  std::deque<FoundFile> m_files;
  std::deque<LocalFileHash> m_hashes;
  std::size_t m_taken = 0;
  bool m_finished = false;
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
      found.add({it->path(), relative, *kind == platform::EntryKind::RegularFile});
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
  const crypto::NextFileDigestJob next = [&](std::size_t open) -> std::optional<crypto::FileDigestJob> {
    while (const std::optional<FoundFiles::Task> task = found.take(open)) {
      task->hash.path = task->file.relative;
      if (task->file.regular) return crypto::FileDigestJob{task->file.path, &task->hash.sha256};
    }
    return std::nullopt;
  };
  const auto work = [&](std::span<std::uint8_t> buffer) {
    if (!crypto::sha256_many_files_hex(next, buffer, cancel)) cancelled.store(true);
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
