// What every system shares of the private copies: the names of the ones
// to remove, and the clearing of the fixed folder.
#include "platform/private_copy_removal.h"

#include <system_error>

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/private_copy.h"
#include "platform/random_name.h"
#include "platform/tree_removal.h"
#include "text/path_text.h"

namespace lk::platform {

namespace fs = std::filesystem;

Result<void> clear_fixed_folder(const fs::path& folder) {
  Result<EntryKind> kind = entry_kind(folder);
  if (!kind) return kind.error();
  if (*kind == EntryKind::Missing) return ok();
  if (*kind == EntryKind::Directory) return remove_tree(folder).outcome();
  std::error_code failure;
  fs::remove(folder, failure);
  if (failure) return os_error(failure.value());
  return ok();
}

void remove_private_copy(const fs::path& file, const fs::path& parent, std::string_view folder_prefix) {
  const fs::path folder = file.parent_path();
  const std::string name = text::path_to_utf8(folder.filename());
  std::error_code failure;
  if (name.size() != folder_prefix.size() + random_name_suffix().size() || !name.starts_with(folder_prefix) ||
      !fs::equivalent(folder.parent_path(), parent, failure) || failure || !file.has_filename())
    return;
  remove_checked_copy(folder, file.filename());
}

}  // namespace lk::platform
