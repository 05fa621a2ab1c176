#include "migration/legacy_cleanup.h"

#include <chrono>

#include "platform/process.h"
#include "platform/program_files.h"
#include "platform/tree_removal.h"
#include "text/path_text.h"
#include "text/utf8.h"

namespace lk::migration {

namespace fs = std::filesystem;

void kill_old_unzipper(platform::Clock& clock, const SystemToolRunner& run_tool) {
  const Result<platform::SystemToolOutput> ignored =
      run_tool("taskkill", {"/F", "/IM", platform::program_file_name("Unzipper")}, platform::kCreateNoWindow);
  (void)ignored;
  clock.sleep_for(std::chrono::milliseconds(500));
}

void remove_stale_mei_dirs(const fs::path& temp_folder) {
  std::error_code failure;
  for (fs::directory_iterator entry(temp_folder, failure), end; !failure && entry != end;
       entry.increment(failure)) {
    const std::string name = text::path_to_utf8(entry->path().filename());
    if (!is_valid_utf8(name) || !name.starts_with("_MEI")) continue;
    std::error_code ignored;
    if (!fs::is_directory(entry->path(), ignored)) continue;
    // The tree removal takes a link for what it is and removes only the
    // link; inside a folder it never follows one either.
    (void)platform::remove_tree(entry->path());
  }
}

}  // namespace lk::migration
