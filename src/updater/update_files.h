// selfrenew's file operations: unpacking the package into its stage folder,
// copying the stage over the install folder (journaled, with a backup of
// every file it replaces), undoing that copy, removing the older launcher's
// files, and the status file. Each operation succeeds or gives one error
// text; none of them undoes its own partial work (the caller rolls back).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "base/result.h"
#include "updater/update_journal.h"

namespace lk::updater {

inline constexpr std::string_view kStatusFileName = "lkselfrenew-status.txt";

// Checks every entry first (it opens, it is no link, its name passes
// stage_entry_components), then unpacks them all below `stage`, each
// entry's output capped at its declared size and checked against its
// CRC-32. A later entry of the same name wins.
Result<void> extract_to_stage(const std::filesystem::path& archive, const std::filesystem::path& stage);

// Copies the tree at `source` over `destination`: all folders first, links
// never followed (a link where the install folder needs a folder fails the
// copy), then the files, several at once, each through a flushed sibling
// that is renamed over its target. With a journal, every step is recorded
// (and every file that exists at the destination is copied into the
// journal's backup folder) before it is taken. The first failure ends the
// copy once the files under way are done.
Result<void> copy_tree(const std::filesystem::path& source, const std::filesystem::path& destination,
                       UpdateJournal* journal);

// Undoes the copy recorded in the journal at `journal_path`: overwritten
// files are put back, added files and folders removed. A missing journal
// changes nothing.
Result<void> restore_backup(const std::filesystem::path& journal_path);

// The lower-cased names directly inside `folder`.
std::set<std::string> top_level_names(const std::filesystem::path& folder);

// Deletes the older launcher's files directly in the install folder: its
// named files, the "resources" and "locales" folders and every file whose
// extension is "pak", except the names in `keep` (lower-cased: the names
// the new package ships) and the restart program's. Errors are ignored.
void remove_legacy_files(const std::filesystem::path& install_folder, const std::filesystem::path& restart,
                         const std::set<std::string>& keep);

// Replaces the status file in the temp folder: the status, a line feed and
// the message, nothing after it.
Result<void> write_update_status(std::string_view status, std::string_view message);

// A new folder directly in `parent`, named `prefix`, the process id, "-" and a
// random suffix, created exclusively (never an existing folder or a link).
Result<std::filesystem::path> create_working_folder(const std::filesystem::path& parent,
                                                    std::string_view prefix);

}  // namespace lk::updater
