// Unpacks the downloaded game archive into the install folder: the last
// 30 % of the installation (70 to 100 %).
//
// Entries are decompressed in parallel and committed in archive order (the
// archive module's extract_all), so the events stay in order. An unsafe
// name or a link entry is skipped without a trace; nothing is written
// through a link; an entry that fails its size or CRC-32 check leaves no
// file behind. The cancel flag stops the run between entries with
// "operation cancelled". Temporary files that a run cut short by a crash
// left in the folders the archive writes are removed first.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "patch/operation_events.h"
#include "records/progress.h"

namespace lk {

// What the extraction has done so far; the event's figures come from it.
struct ExtractionCounters {
  std::uint32_t entries = 0;
  std::uint64_t total_bytes = 0;
  std::uint64_t done_bytes = 0;
  std::uint32_t processed = 0;
};

// The event after a handled entry (currentFile set) or the final event
// (currentFile none, 100 %).
records::OperationProgress extraction_progress(const ExtractionCounters& counters,
                                               const std::optional<std::string>& current_file,
                                               double elapsed_seconds);
records::OperationProgress extraction_final_progress(const ExtractionCounters& counters);

Result<void> extract_game_archive(const std::atomic<bool>& cancel, const std::filesystem::path& archive_path,
                                  const std::filesystem::path& install_folder, OperationEvents& events);

// The components of every entry that extract_game_archive() writes (below
// the install folder): the names that pass the entry-name check, links
// left out. Reads the archive's directory only.
Result<std::vector<std::vector<std::string>>> archive_entries_written(
    const std::filesystem::path& archive_path);

// True when the archive fails its format or CRC checks: it does not open as
// a zip archive, or an entry does not decode to its declared size and
// CRC-32. Reads the whole archive and writes nothing; an extraction that
// failed for another reason (a full disk, a cancel) finds it intact.
bool archive_is_damaged(const std::filesystem::path& archive_path);

}  // namespace lk
