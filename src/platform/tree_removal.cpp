// The report of remove_tree(), the same on every system.
#include "platform/tree_removal.h"

#include "text/path_text.h"

namespace lk::platform {

Result<void> TreeRemoval::outcome() const {
  if (!failures.empty()) return failures.front().error;
  if (!mount_points.empty())
    return Error("a mounted file system is left in place: " + text::path_to_utf8(mount_points.front()));
  return ok();
}

}  // namespace lk::platform
