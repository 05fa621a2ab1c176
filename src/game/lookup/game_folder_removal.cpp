/*
 * Removes named entries from one opened folder in ordered rounds and turns the collected failures
 * into a single result. remove_game_entries opens the folder and hands it to remove_in_rounds;
 * remove_when_empty gets its turn only after a complete report. All steps add to the same report,
 * so the error returned is the first failure recorded.
 */
#include "game/lookup/game_folder_removal.h"

#include <optional>
#include <vector>

#include "game/lookup/game_folder.h"
#include "platform/tree_removal.h"
#include "text/path_text.h"

namespace lk {

namespace fs = std::filesystem;

namespace {

// Removes the entries round by round (see the header).
platform::TreeRemoval remove_in_rounds(const platform::RemovalFolder& opened,
                                       std::span<const fs::path> entries, const fs::path& kept_to_the_end) {
  std::vector<fs::path> others;
  std::vector<fs::path> marks;
  for (const fs::path& entry : entries) {
    // An uninstaller that `entries` names as well is held back here, so it goes once, in the last
    // round.
    if (entry == kept_to_the_end) continue;
    (is_game_folder_mark(text::path_to_utf8(entry)) ? marks : others).push_back(entry);
  }
  std::vector<fs::path> last;
  if (!kept_to_the_end.empty()) last.push_back(kept_to_the_end);
  platform::TreeRemoval report;
  for (const std::vector<fs::path>* round : {&others, &marks, &last}) {
    // Checked between rounds, not between entries: a failure lets its own round finish and stops
    // the next one.
    if (!report.complete()) return report;
    for (const fs::path& entry : *round)
      report.append(opened.remove(entry));
  }
  return report;
}

// Removes the opened folder when nothing is left in it.
void remove_when_empty(platform::RemovalFolder& opened, platform::TreeRemoval& report) {
  // The folder is listed afresh, so an entry that the caller did not name keeps it in place.
  Result<std::vector<fs::path>> left = opened.entry_names();
  if (!left) {
    report.failures.push_back({opened.path(), left.error()});
  } else if (left->empty()) {
    if (Result<void> removed = opened.remove_itself(); !removed)
      report.failures.push_back({opened.path(), removed.error()});
  }
}

}  // namespace

Result<void> remove_game_entries(const fs::path& folder, std::span<const fs::path> entries,
                                 const fs::path& kept_to_the_end, bool remove_folder_when_empty) {
  Result<std::optional<platform::RemovalFolder>> opened = platform::RemovalFolder::open(folder);
  if (!opened) return opened.error();
  if (!*opened) return ok();
  platform::TreeRemoval report = remove_in_rounds(**opened, entries, kept_to_the_end);
  if (report.complete() && remove_folder_when_empty) remove_when_empty(**opened, report);
  if (report.failures.empty()) return report.outcome();
  const platform::TreeRemovalFailure& first = report.failures.front();
  return Error("failed to remove " + text::path_to_utf8(first.path), first.error);
}

}  // namespace lk
