/*
 * Walks from the game folder down one component at a time, creating what is missing and stopping
 * at whatever isn't a real folder.
 */
#include "patch/update/real_folders.h"

#include <system_error>

#include "platform/files.h"
#include "platform/os_error.h"
#include "text/path_text.h"

namespace lk {
namespace {

// Creates a single level; a folder that appeared since the check is no error.
Result<void> create_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (error) return platform::os_error(error.value());
  return ok();
}

}  // namespace

Result<void> make_real_folders(const std::filesystem::path& game_folder,
                               const std::vector<std::string>& folder_components) {
  std::error_code error;
  // Links on the way to the game folder are accepted here; only the components below it are
  // checked.
  std::filesystem::create_directories(game_folder, error);
  if (error) return platform::os_error(error.value());
  std::filesystem::path folder = game_folder;
  for (const std::string& component : folder_components) {
    folder /= text::utf8_to_path(component);
    // Each level is checked before the next is appended. For "a/b" with "a" a link, the walk ends
    // at "a", and "b" is never created in the link's target.
    Result<platform::EntryKind> kind = platform::entry_kind(folder);
    if (!kind) return kind.error();
    switch (*kind) {
      case platform::EntryKind::Directory:
        break;
      case platform::EntryKind::Missing:
        if (Result<void> made = create_folder(folder); !made) return made.error();
        break;
      case platform::EntryKind::Symlink:
        return Error("update path passes through a link: " + text::path_to_utf8(folder));
      case platform::EntryKind::RegularFile:
      case platform::EntryKind::Other:
        return Error("update path is not a folder: " + text::path_to_utf8(folder));
    }
  }
  return ok();
}

}  // namespace lk
