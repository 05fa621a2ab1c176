// The entry_kind() shortcuts of files.h, the same on every system.
#include "platform/files.h"

namespace lk::platform {

bool is_regular_file_no_follow(const std::filesystem::path& path) {
  const Result<EntryKind> kind = entry_kind(path);
  return kind && *kind == EntryKind::RegularFile;
}

bool is_symbolic_link(const std::filesystem::path& path) {
  const Result<EntryKind> kind = entry_kind(path);
  return kind && *kind == EntryKind::Symlink;
}

}  // namespace lk::platform
