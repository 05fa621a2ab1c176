#include "game/lookup/game_folder_removal.h"

#include <system_error>
#include <vector>

#include "game/lookup/game_folder.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/tree_removal.h"
#include "text/path_text.h"

namespace lk {

namespace fs = std::filesystem;

Result<void> remove_game_folder(const fs::path& folder, const fs::path& kept_to_the_end) {
  if (!platform::path_exists(folder)) return ok();
  std::vector<fs::path> others;
  std::vector<fs::path> marks;
  std::error_code failure;
  for (fs::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
    if (it->path() == kept_to_the_end) continue;
    (is_game_folder_mark(text::path_to_utf8(it->path().filename())) ? marks : others).push_back(it->path());
  }
  if (failure) return platform::os_error(failure.value());
  others.insert(others.end(), marks.begin(), marks.end());
  if (!kept_to_the_end.empty()) others.push_back(kept_to_the_end);
  for (const fs::path& entry : others) {
    if (Result<void> removed = platform::remove_tree(entry).outcome(); !removed) return removed;
  }
  return platform::remove_tree(folder).outcome();
}

}  // namespace lk
