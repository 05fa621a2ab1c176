#include "uninstaller/removal_guard.h"

#include <filesystem>
#include <system_error>

#include "game/lookup/game_folder.h"
#include "game/lookup/protected_folder.h"
#include "platform/files.h"
#include "text/path_text.h"
#include "uninstaller/installed_games_pruning.h"

namespace lk::uninstaller {
namespace {

namespace fs = std::filesystem;

bool has_dot_component(const fs::path& path) {
  for (const fs::path& part : path) {
    if (part == "." || part == "..") return true;
  }
  return false;
}

// True when the path itself or one of the folders on the way to it is a
// link (or cannot be looked at).
bool is_reached_through_link(const fs::path& path) {
  fs::path prefix;
  for (const fs::path& part : path) {
    if (part.empty()) continue;
    prefix /= part;
    Result<platform::EntryKind> kind = platform::entry_kind(prefix);
    if (!kind || *kind == platform::EntryKind::Symlink) return true;
    // Nothing can exist below a missing component, so no link can follow it.
    if (*kind == platform::EntryKind::Missing) return false;
  }
  return false;
}

// The launcher's data folder as the file system resolves it.
std::optional<fs::path> resolved_data_root() {
  // weakly_canonical also takes a path whose last parts do not exist, so a data folder not yet
  // created still resolves; on failure the unresolved path is compared instead.
  std::optional<fs::path> root = launcher_data_root();
  if (!root) return std::nullopt;
  std::error_code failure;
  fs::path resolved = fs::weakly_canonical(*root, failure);
  return failure ? *root : resolved;
}

}  // namespace

std::optional<std::string> reason_to_protect_install_dir(std::string_view install_dir) {
  const fs::path folder = text::utf8_to_path(install_dir);
  if (std::optional<std::string> reason = reason_to_protect_folder(folder)) return reason;
  if (has_dot_component(folder)) return "a path with \".\" or \"..\" components";
  if (is_reached_through_link(folder)) return "reached through a link";
  if (const std::optional<fs::path> data = resolved_data_root(); data && path_lies_within(folder, *data))
    return "the launcher's data folder";
  return std::nullopt;
}

std::optional<std::string> reason_to_refuse_removal(std::string_view install_dir) {
  if (std::optional<std::string> reason = reason_to_protect_install_dir(install_dir)) return reason;
  if (platform::path_exists(text::utf8_to_path(install_dir)) && !is_game_folder(install_dir))
    return "not a game folder";
  return std::nullopt;
}

}  // namespace lk::uninstaller
