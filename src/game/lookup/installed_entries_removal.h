// The uninstall's removal in the game folder: what the installation wrote
// there goes, and nothing else. The launcher's own uninstall and the
// deployed uninstaller both remove through this.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lk {

// Removes from `folder` (the real folder, links resolved) the entries its
// install log names (a folder entry whole, through the tree removal), then
// the log, then `uninstaller` (a name in the folder) last, and the folder
// itself when the log says the installation made it and it is empty by
// then. Without a log only the entries the game owns by name go
// (game_owned_entry_names) and the uninstaller; a log that cannot be read
// is kept and counts as none. A removal that fails part-way keeps the log
// (and the game's marks), so a retry removes the rest. Answers how many
// entries of the folder stay (none when it is gone or missing).
Result<std::size_t> remove_installed_entries(const std::filesystem::path& folder,
                                             const std::filesystem::path& uninstaller);

// "{count} entries that the installation did not write were kept in {folder}."
std::string kept_entries_text(std::size_t count, std::string_view folder);

}  // namespace lk
