// Which file or folder a path names, whatever its spelling: through links,
// "." and "..", and on Windows in any letter case.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace lk::platform {

struct FolderIdentity {
  // The same text for every path to one folder, and another for every other
  // folder that exists at the same time (Linux: the device and inode;
  // Windows: the volume serial and file index).
  std::string key;
  // The folder's own path, every link on the way resolved.
  std::filesystem::path final_path;
};

// The identity of the folder at `folder` (links followed). Fails with the
// system's text, or ENOTDIR/ERROR_DIRECTORY when it is no folder.
Result<FolderIdentity> folder_identity(const std::filesystem::path& folder);

// True when both paths name one entry, a final link being that link and not
// what it points to; false when either cannot be read.
bool same_entry(const std::filesystem::path& first, const std::filesystem::path& second);

}  // namespace lk::platform
