// A folder of one program's working files that only the account running it
// can change: the updater keeps its journal, backup and stage there, beside
// the folder it updates, so that no other account can plant or swap what it
// reads back.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace lk::platform {

// Creates the folder at `path` when it is missing (Linux: mode 0700;
// Windows: a protected access list that gives full control to this user,
// SYSTEM and the Administrators alone) and checks it: a real folder, not a
// link or a junction, owned by this account, that no other account may
// write to. Fails with "folder is not private: {path}" when an existing
// folder fails the check, or with the system's text.
Result<void> open_private_folder(const std::filesystem::path& path);

}  // namespace lk::platform
