// The report of remove_tree() and its name rules, the same on every system.
#include "platform/tree_removal.h"

#include <utility>

#include "platform/removal_names.h"
#include "text/path_text.h"

namespace lk::platform {

namespace fs = std::filesystem;

Result<void> TreeRemoval::outcome() const {
  if (!failures.empty()) return failures.front().error;
  if (!mount_points.empty())
    return Error("a mounted file system is left in place: " + text::path_to_utf8(mount_points.front()));
  return ok();
}

void TreeRemoval::append(TreeRemoval other) {
  mount_points.insert(mount_points.end(), other.mount_points.begin(), other.mount_points.end());
  for (TreeRemovalFailure& failure : other.failures)
    failures.push_back(std::move(failure));
}

Error link_refusal(const fs::path& link) {
  return Error("refused to remove through a link: " + text::path_to_utf8(link));
}

fs::path without_trailing_separators(const fs::path& path) {
  fs::path stripped = path;
  while (!stripped.has_filename() && stripped.has_relative_path())
    stripped = stripped.parent_path();
  return stripped;
}

Result<void> check_root_name(const fs::path& root) {
  const fs::path name = root.filename();
  if (name.empty() || name == "." || name == "..")
    return Error("refused to remove a folder not named by its own name: " + text::path_to_utf8(root));
  return ok();
}

Result<std::vector<fs::path>> entry_steps(const fs::path& entry) {
  std::vector<fs::path> steps;
  const auto refused = [&] {
    return Error("refused to remove an entry outside the folder: " + text::path_to_utf8(entry));
  };
  if (entry.has_root_name() || entry.has_root_directory()) return refused();
  for (const fs::path& step : entry) {
    if (step == "..") return refused();
    if (!step.empty() && step != ".") steps.push_back(step);
  }
  if (steps.empty()) return refused();
  return steps;
}

}  // namespace lk::platform
