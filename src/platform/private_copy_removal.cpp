// What every system shares of the private copies' removal: the names.
#include "platform/private_copy_removal.h"

#include <system_error>

#include "platform/private_copy.h"
#include "platform/random_name.h"
#include "text/path_text.h"

namespace lk::platform {

namespace fs = std::filesystem;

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
