// The system's side of remove_private_copy(): the folder and the file are
// opened without following a link and checked through what was opened
// (a real folder of this account; a regular file in that very folder),
// and removed through the same handles, so that a folder swapped in after
// the check is never the one emptied.
#pragma once

#include <filesystem>

namespace lk::platform {

void remove_checked_copy(const std::filesystem::path& folder, const std::filesystem::path& file_name);

}  // namespace lk::platform
