/*
 * Carries out the uninstall in a game folder in two passes of remove_game_entries: first what the
 * installation wrote, then the log, the uninstaller and perhaps the folder. The log decides both
 * the entries and whether the folder may go, so it is read before anything is removed.
 */
#include "game/lookup/installed_entries_removal.h"

#include <string>
#include <system_error>
#include <vector>

#include "game/lookup/game_folder_removal.h"
#include "game/lookup/install_log.h"
#include "platform/files.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> as_paths(const std::vector<std::string>& names) {
  std::vector<fs::path> paths;
  paths.reserve(names.size());
  for (const std::string& name : names)
    paths.push_back(text::utf8_to_path(name));
  return paths;
}

// Counts direct entries: a subfolder is one, whatever it holds.
std::size_t entries_left(const fs::path& folder) {
  std::error_code failure;
  std::size_t count = 0;
  for (fs::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure))
    ++count;
  return count;
}

}  // namespace

Result<std::size_t> remove_installed_entries(const fs::path& folder, const fs::path& uninstaller) {
  // A kind that cannot be read counts as Other, so only a folder known to be missing ends the work
  // here.
  if (platform::entry_kind(folder).value_or(platform::EntryKind::Other) == platform::EntryKind::Missing)
    return std::size_t{0};
  const Result<std::optional<records::InstallLog>> log = read_install_log(folder);
  // False both for a missing log and for one that failed to read.
  const bool logged = log && *log;
  const std::vector<fs::path> written = as_paths(logged ? (*log)->entries : game_owned_entry_names());
  // This pass neither names the uninstaller nor lets the folder go. Its failure returns before the
  // second pass, which is what leaves the log for a retry.
  if (Result<void> removed = remove_game_entries(folder, written, {}, false); !removed)
    return removed.error();
  const std::vector<fs::path> last =
      logged ? std::vector<fs::path>{text::utf8_to_path(kInstallLogName)} : std::vector<fs::path>{};
  if (Result<void> removed =
          remove_game_entries(folder, last, uninstaller, logged && (*log)->folder_made_by_install);
      !removed)
    return removed.error();
  // The second pass may have removed the folder itself, so its kind is asked again before
  // counting.
  if (platform::entry_kind(folder).value_or(platform::EntryKind::Other) == platform::EntryKind::Missing)
    return std::size_t{0};
  return entries_left(folder);
}

std::string kept_entries_text(std::size_t count, std::string_view folder) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries") +
         " that the installation did not write " + (count == 1 ? "was" : "were") + " kept in " +
         std::string(folder) + ".";
}

}  // namespace lk
