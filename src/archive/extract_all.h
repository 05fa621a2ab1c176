// Unpacks a whole archive below a folder: entries are decompressed in
// parallel and committed strictly in archive order, so a later entry of the
// same name wins and progress is reported in order. An entry whose name no
// other entry can share (on any system's case rules) is written straight
// at its destination when nothing is there yet; any other goes into a temp
// file beside its destination, renamed into place at its commit. A failed
// or cancelled run removes what it wrote for the entries it did not commit,
// so the folder holds the committed ones (and what was there before).
//
// Safety: every name passes safe_entry_components; link entries are never
// created; no existing link below the folder is followed (a link in the
// way of a folder fails the run, a link at a file's place is replaced by
// the file); an entry that fails its size or CRC-32 check leaves nothing
// behind. Encrypted or unreadable entries fail the run before anything is
// written. Since declared sizes are enforced, the sum of the entries'
// uncompressed_size bounds what a run can write: check it against the free
// space or an expected size to turn away bombs before unpacking.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>

#include "archive/zip_reader.h"
#include "base/result.h"

namespace lk::archive {

// What to do with an entry whose name is unsafe or that is a link.
enum class UnsafeEntries { skip, fail };

enum class EntryOutcome { file_written, folder_made, skipped };

struct ExtractStep {
  std::size_t index;
  const ZipEntry& entry;
  EntryOutcome outcome;
};

struct ExtractOptions {
  UnsafeEntries unsafe_entries = UnsafeEntries::fail;
  std::size_t threads = 0;                            // 0: one per processor
  const std::atomic<bool>* cancel = nullptr;          // tested between chunks and before each commit
  std::function<void(const ExtractStep&)> on_step{};  // after each entry, in archive order
  ReadOptions read{};
};

// The error of a cancelled run.
inline constexpr const char* kCancelledMessage = "operation cancelled";

Result<void> extract_all(const ZipReader& zip, const std::filesystem::path& folder,
                         const ExtractOptions& options);

}  // namespace lk::archive
