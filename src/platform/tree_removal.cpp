// The report of remove_tree() and its name rules, the same on every system.
#include "platform/tree_removal.h"

#include <utility>

#include "platform/tree_removal_rules.h"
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

Result<fs::path> removal_root(const fs::path& given) {
  fs::path root = given;
  while (!root.has_filename() && root.has_relative_path())
    root = root.parent_path();
  const fs::path name = root.filename();
  if (name.empty() || name == "." || name == "..")
    return Error("refused to remove a folder not named by its own name: " + text::path_to_utf8(given));
  return root;
}

Result<EntrySteps> entry_steps(const fs::path& entry) {
  const Error refused("refused to remove an entry outside the folder: " + text::path_to_utf8(entry));
  if (entry.has_root_name() || entry.has_root_directory()) return refused;
  EntrySteps steps;
  for (const fs::path& step : entry) {
    if (step == "..") return refused;
    if (!step.empty() && step != ".") steps.way.push_back(step);
  }
  if (steps.way.empty()) return refused;
  steps.last = steps.way.back();
  steps.way.pop_back();
  return steps;
}

TreeRemoval failed_removal(const fs::path& path, Error error) {
  TreeRemoval report;
  report.failures.push_back({path, std::move(error)});
  return report;
}

bool is_link_entry(std::uint32_t attributes, std::uint32_t reparse_tag) {
  constexpr std::uint32_t kReparsePoint = 0x400;        // FILE_ATTRIBUTE_REPARSE_POINT
  constexpr std::uint32_t kNameSurrogate = 0x20000000;  // the tag bit IsReparseTagNameSurrogate reads
  return (attributes & kReparsePoint) != 0 && (reparse_tag == 0 || (reparse_tag & kNameSurrogate) != 0);
}

}  // namespace lk::platform
