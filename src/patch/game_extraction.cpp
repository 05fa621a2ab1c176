/*
 * Unpacks a zip archive below an install folder with a progress event for each handled entry, and
 * answers two questions about such an archive: which entries get written, and whether it decodes.
 * extract_game_archive first checks the entries and sums their sizes, then clears old temporary
 * files, then hands the work to extract_all, whose step callback updates one ExtractionCounters.
 * The progress functions compute their figures from those counters and keep no state of their own.
 * Each function that takes an archive path opens the archive itself, so none relies on a reader
 * left by another.
 */
#include "patch/game_extraction.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <system_error>

#include "archive/entry_name.h"
#include "archive/extract_all.h"
#include "archive/zip_reader.h"
#include "platform/files.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

records::OperationProgress base_progress(const ExtractionCounters& counters) {
  records::OperationProgress progress;
  progress.phase = records::OperationPhase::extracting;
  progress.total_files = counters.entries;
  progress.total_bytes = counters.total_bytes;
  progress.operation_type = "install";
  return progress;
}

// The strict comparison asks for at least one character between prefix and suffix. The two take 12
// and 4 characters, so ".lk-extract-7.tmp" with 17 matches and ".lk-extract-.tmp" with 16 does
// not.
bool is_stale_temp_name(const std::string& name) {
  constexpr std::string_view kPrefix = ".lk-extract-";
  constexpr std::string_view kSuffix = ".tmp";
  return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
         name.ends_with(kSuffix);
}

// Removes what an extraction killed halfway left in the folders that this
// archive writes into. Links are never followed.
void remove_stale_temp_files(const archive::ZipReader& zip, const fs::path& install_folder) {
  std::set<fs::path> folders{install_folder};
  for (const archive::ZipEntry& entry : zip.entries()) {
    Result<std::vector<std::string>> components = archive::safe_entry_components(entry.name);
    // The test for an empty list also protects pop_back() below, which is undefined on an empty
    // vector. The install folder itself is in the set from the start.
    if (!components || components->empty()) continue;
    // A file entry ends in the file's own name, so "data/a.bin" adds the folder "data"; a folder
    // entry is added whole.
    if (!entry.is_folder()) components->pop_back();
    folders.insert(archive::path_below(install_folder, *components));
  }
  for (const fs::path& folder : folders) {
    // A folder whose kind cannot be read counts as missing and is passed over, as is a link in its
    // place.
    if (platform::entry_kind(folder).value_or(platform::EntryKind::Missing) != platform::EntryKind::Directory)
      continue;
    std::error_code failure;
    for (const fs::directory_entry& child : fs::directory_iterator(folder, failure)) {
      if (!is_stale_temp_name(text::path_to_utf8(child.path().filename()))) continue;
      if (platform::listed_entry_kind(child).value_or(platform::EntryKind::Missing) !=
          platform::EntryKind::RegularFile)
        continue;
      // With the error code passed in, a file that cannot be removed does not throw, and the
      // extraction goes on.
      fs::remove(child.path(), failure);
    }
  }
}

}  // namespace

records::OperationProgress extraction_progress(const ExtractionCounters& counters,
                                               const std::optional<std::string>& current_file,
                                               double elapsed_seconds) {
  records::OperationProgress progress = base_progress(counters);
  // The floor of one millisecond keeps the division finite when the first entry finishes at once.
  const double speed = static_cast<double>(counters.done_bytes) / std::max(elapsed_seconds, 0.001);
  // Bytes decide the share when there are any; an archive of empty files and folders falls back to
  // the entry count, and one without entries stays at 100.
  double inner = 100.0;
  if (counters.total_bytes != 0) {
    inner = static_cast<double>(counters.done_bytes) / static_cast<double>(counters.total_bytes) * 100.0;
  } else if (counters.entries != 0) {
    inner = static_cast<double>(counters.processed) / static_cast<double>(counters.entries) * 100.0;
  }
  std::uint64_t eta = 0;
  if (counters.total_bytes > counters.done_bytes && speed > 0.0) {
    // The limit is tested before the cast, because converting a double outside the range of the
    // integer type is undefined. A tiny speed with many bytes left could get there.
    const double seconds =
        std::floor(static_cast<double>(counters.total_bytes - counters.done_bytes) / speed);
    eta = seconds >= static_cast<double>(kMaxU64) ? kMaxU64 : static_cast<std::uint64_t>(seconds);
  }
  // Maps the extraction's own 0 to 100 onto the last stretch of the bar: 250 of 1000 bytes give an
  // inner value of 25 and a percentage of 77.5.
  progress.percentage = 70.0 + 0.3 * inner;
  progress.current_file = current_file;
  progress.completed_files = counters.processed;
  progress.downloaded_bytes = counters.done_bytes;
  progress.speed_bps = speed;
  progress.eta_seconds = eta;
  return progress;
}

records::OperationProgress extraction_final_progress(const ExtractionCounters& counters) {
  records::OperationProgress progress = base_progress(counters);
  // Takes the totals instead of the running counts. Skipped entries are part of the totals but
  // never reach the running counts, so those can end below the totals.
  progress.percentage = 100.0;
  progress.completed_files = counters.entries;
  progress.downloaded_bytes = counters.total_bytes;
  return progress;
}

Result<void> extract_game_archive(const std::atomic<bool>& cancel, const fs::path& archive_path,
                                  const fs::path& install_folder, OperationEvents& events) {
  Result<archive::ZipReader> zip = archive::ZipReader::open_file(archive_path);
  if (!zip) return zip.error();
  std::error_code failure;
  fs::create_directories(install_folder, failure);
  if (failure) return Error::from_os(failure.message(), failure.value());

  ExtractionCounters counters;
  // The counter has 32 bits, so a larger entry count is capped instead of wrapping round to a
  // small number.
  counters.entries = static_cast<std::uint32_t>(std::min<std::size_t>(zip->entry_count(), UINT32_MAX));
  for (std::size_t index = 0; index < zip->entry_count(); ++index) {
    // Every entry is checked before the first one is extracted, so an entry that fails here ends
    // the run while the game's files are still untouched.
    if (Result<void> readable = zip->check_entry(index); !readable) return readable;
    const archive::ZipEntry& entry = zip->entry(index);
    if (!archive::names_folder(entry.name)) counters.total_bytes += entry.uncompressed_size;
  }
  remove_stale_temp_files(*zip, install_folder);

  // Taken after the checks and the clean-up, so the speed covers the extraction alone.
  const std::chrono::steady_clock::time_point started = events.clock().steady_now();
  archive::ExtractOptions options;
  options.unsafe_entries = archive::UnsafeEntries::skip;
  options.cancel = &cancel;
  // The callback refers to the local counters and start time, which outlive the extract_all() call
  // below.
  options.on_step = [&](const archive::ExtractStep& step) {
    if (step.outcome == archive::EntryOutcome::skipped) return;
    if (step.outcome == archive::EntryOutcome::file_written)
      counters.done_bytes += step.entry.uncompressed_size;
    counters.processed += 1;
    const std::chrono::duration<double> elapsed = events.clock().steady_now() - started;
    events.progress(extraction_progress(counters, step.entry.name, elapsed.count()));
  };
  if (Result<void> extracted = archive::extract_all(*zip, install_folder, options); !extracted)
    return extracted;
  events.progress(extraction_final_progress(counters), Delivery::always);
  return ok();
}

Result<std::vector<std::vector<std::string>>> archive_entries_written(const fs::path& archive_path) {
  Result<archive::ZipReader> zip = archive::ZipReader::open_file(archive_path);
  if (!zip) return zip.error();
  std::vector<std::vector<std::string>> written;
  for (const archive::ZipEntry& entry : zip->entries()) {
    Result<std::vector<std::string>> components = archive::safe_entry_components(entry.name);
    if (components && !components->empty() && !entry.is_symbolic_link())
      written.push_back(std::move(*components));
  }
  return written;
}

bool archive_is_damaged(const fs::path& archive_path) {
  Result<archive::ZipReader> zip = archive::ZipReader::open_file(archive_path);
  if (!zip) return true;
  for (std::size_t index = 0; index < zip->entry_count(); ++index) {
    if (archive::names_folder(zip->entry(index).name)) continue;
    // The sink drops the data and never refuses it, so a failure can only come from reading the
    // entry.
    const Result<void> read = zip->read_entry(index, [](std::span<const std::uint8_t>) { return ok(); });
    if (!read) return true;
  }
  return false;
}

}  // namespace lk
