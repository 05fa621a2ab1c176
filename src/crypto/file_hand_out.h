// The files that several hashing threads share, handed out as they are
// found (hashing starts with the first file, not after the search), and
// the one rule by which a thread gets its next file:
//
// - A thread with no file open waits for a file and for room in the open
//   file budget; it gets none only once finish() was called and every file
//   was handed out.
// - A thread with files open gets one at once or none for now: none while
//   the files waiting leave each thread fewer than it already has (so a few
//   large files are spread over the threads instead of all going side by
//   side into the first thread's lanes), or while the budget has no room.
//   It asks again once one of its files is done.
// - A file that cannot be opened is passed over: its digest stays empty.
//   One that finds no descriptor left is not: it goes back to the front,
//   and a thread with none of its own open waits until another holder of
//   the budget closes one; only when nobody holds any does it count as
//   unreadable.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "crypto/file_reader.h"
#include "crypto/open_file_budget.h"

namespace lk::crypto {

// A file to hash and where its digest goes: 64 lower-case hexadecimal
// digits once the whole file was read, nothing when it cannot be opened or
// read.
struct FileDigestJob {
  std::filesystem::path path;
  std::string* sha256 = nullptr;
};

class FileHandOut {
 public:
  // For `threads` hashing threads (at least one), within `budget`.
  explicit FileHandOut(std::size_t threads, OpenFileBudget& budget = OpenFileBudget::of_process());

  // The finding side.
  void add(FileDigestJob job);
  void finish();

  // A file handed out, open, with its room in the budget. The room is
  // declared first so that it is given back only after the file is closed:
  // a thread woken by its return must find the descriptor free.
  struct OpenedFile {
    OpenFileBudget::Slot slot;
    FileReader file;
    std::string* sha256;
  };

  // The next file for a thread that holds `open` files open (the rule above).
  std::optional<OpenedFile> next(std::size_t open);

 private:
  std::optional<FileDigestJob> wait_for_file();
  std::optional<FileDigestJob> file_within_share(std::size_t open);
  void put_back(FileDigestJob job);

  const std::size_t m_threads;
  OpenFileBudget& m_budget;
  std::mutex m_mutex;
  std::condition_variable m_more;
  std::deque<FileDigestJob> m_waiting;
  bool m_finished = false;
};

}  // namespace lk::crypto
