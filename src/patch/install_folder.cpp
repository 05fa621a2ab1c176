#include "patch/install_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "game/lookup/game_folder.h"
#include "platform/files.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// The folder holds the game or nothing but what this installation leaves
// there itself. A folder that cannot be listed counts as holding others.
bool holds_only_the_game(const std::string& folder, const std::vector<std::string>& own_files) {
  const fs::path path = text::utf8_to_path(folder);
  if (platform::entry_kind(path).value_or(platform::EntryKind::Other) != platform::EntryKind::Directory)
    return true;
  if (is_game_folder(folder)) return true;
  std::error_code failure;
  for (fs::directory_iterator it(path, failure), end; it != end; it.increment(failure)) {
    if (failure) return false;
    const std::string name = text::path_to_utf8(it->path().filename());
    if (std::find(own_files.begin(), own_files.end(), name) == own_files.end()) return false;
  }
  return !failure;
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

Result<std::string> choose_install_folder(const std::string& folder, std::string_view mode,
                                          const std::vector<std::string>& own_files) {
  if (holds_only_the_game(folder, own_files)) return folder;
  const std::string own =
      text::path_to_utf8(text::utf8_to_path(folder) / text::utf8_to_path(game_folder_name(mode)));
  if (holds_only_the_game(own, own_files)) return own;
  return Error("install folder already holds other files: " + own);
}

}  // namespace lk
