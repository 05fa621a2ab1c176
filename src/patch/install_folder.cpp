/*
 * Decides which real folder an installation uses and names the sub-folder for each mode.
 * choose_install_folder resolves the chosen folder, puts it to the test in qualifying_folder, and
 * puts its sub-folder to the same test if the first does not pass. The answer carries the resolved
 * path, so the caller goes on with the very folder that was examined. Nothing is created here.
 */
#include "patch/install_folder.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "game/lookup/game_folder.h"
#include "platform/files.h"
#include "platform/real_path.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// The real folder is missing or holds nothing but what this installation
// leaves there itself. A folder that cannot be listed counts as holding
// others.
bool holds_nothing_else(const fs::path& folder, const std::vector<std::string>& own_files) {
  if (platform::entry_kind(folder).value_or(platform::EntryKind::Other) != platform::EntryKind::Directory)
    return true;
  std::error_code failure;
  for (fs::directory_iterator it(folder, failure), end; it != end; it.increment(failure)) {
    if (failure) return false;
    const std::string name = text::path_to_utf8(it->path().filename());
    if (std::find(own_files.begin(), own_files.end(), name) == own_files.end()) return false;
  }
  // A failed open or step turns the iterator into the end iterator and the loop simply stops, so
  // this check tells a broken listing from a finished one.
  return !failure;
}

// The real folder when the game may go straight into it.
std::optional<InstallFolder> qualifying_folder(const fs::path& folder,
                                               const std::vector<std::string>& own_files) {
  Result<fs::path> real = platform::real_path(folder);
  if (!real) return std::nullopt;
  const std::string path = text::path_to_utf8(*real);
  // This test comes first, so a folder that would pass both is reported as empty.
  if (holds_nothing_else(*real, own_files)) return InstallFolder{path, true};
  if (holds_the_game_itself(path)) return InstallFolder{path, false};
  return std::nullopt;
}

}  // namespace

Result<void> check_absolute_install_folder(const std::string& folder) {
  if (!text::utf8_to_path(folder).is_absolute()) return Error("install folder must be an absolute path");
  return ok();
}

std::string_view game_folder_name(std::string_view mode) {
  if (mode == "live") return "Emberwake";
  if (mode == "dev") return "Emberwake_Dev";
  return "Emberwake_Review";
}

Result<InstallFolder> choose_install_folder(const std::string& folder, std::string_view mode,
                                            const std::vector<std::string>& own_files) {
  Result<fs::path> real = platform::real_path(text::utf8_to_path(folder));
  if (!real) return Error("failed to resolve install folder: " + folder, real.error());
  if (std::optional<InstallFolder> chosen = qualifying_folder(*real, own_files)) return *chosen;
  // With "D:/Games" full of other files and the mode "dev", the second candidate is
  // "D:/Games/Emberwake_Dev". It need not exist yet, as a missing folder qualifies.
  const fs::path own = *real / text::utf8_to_path(game_folder_name(mode));
  if (std::optional<InstallFolder> chosen = qualifying_folder(own, own_files)) return *chosen;
  return Error("install folder already holds other files: " + text::path_to_utf8(own));
}

}  // namespace lk
