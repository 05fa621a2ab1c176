// Keeping a game folder's install log while an installation, update or
// repair writes into it. Entries go into the log before they are created,
// so that a stop at any moment leaves nothing of ours that the log does not
// name (an entry named but never created is no harm: the uninstall skips
// what is missing). Each add writes the whole log once, atomically; an
// installation adds twice (its download, then the archive's entries) and an
// update once, so the log is written a few times per operation, not once
// per file.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/app_config.h"
#include "records/install_log.h"

namespace lk {

class InstallLogBook {
 public:
  // The folder's log. Without one, a new log (folder_made_by_install =
  // `folder_is_new`) that starts with the entries the game owns by name
  // that are already there, as the uninstall of a folder without a log
  // would remove them. A log that cannot be read is set aside
  // ("<name>.unreadable-<time>", written to the debug log) and a new one
  // started that claims no folder; when it cannot be set aside, it stays
  // and every add fails.
  static InstallLogBook open(const AppConfig& config, const std::filesystem::path& folder,
                             bool folder_is_new);

  // Adds the entries (components below the folder) that the log does not
  // cover yet: the topmost of an entry's folders that does not exist yet
  // stands for it and everything below it; an entry that exists already
  // (an earlier version's file) is added itself; existing folders on the
  // way are not. Writes the log when something was added.
  Result<void> add(const std::vector<std::vector<std::string>>& entries);

 private:
  InstallLogBook(std::filesystem::path folder, records::InstallLog log, std::string unusable);

  std::filesystem::path m_folder;
  records::InstallLog m_log;
  std::set<std::string> m_entries;
  std::string m_unusable;  // why the log cannot be written; empty when it can
};

}  // namespace lk
