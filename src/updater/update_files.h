// selfrenew's file operations: unpacking the package into its stage folder,
// copying the stage over the install folder (journaled, with a backup of
// every file it replaces), undoing that copy, removing the older launcher's
// files, and the status file. Each operation succeeds or gives one error
// text; none of them undoes its own partial work (the caller rolls back).
#pragma once

#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "archive/zip_reader.h"
#include "base/result.h"
#include "updater/update_journal.h"

namespace lk::updater {

inline constexpr std::string_view kStatusFileName = "lkselfrenew-status.txt";

// The package's private copy, opened, and the check of its digest, which
// runs beside the caller's unpacking of that copy.
struct CheckedPackage {
  archive::ZipReader zip;
  std::future<Result<void>> digest;

  // The outcome once the digest is known: its failure ("update package does
  // not match its sha256: {package}") first, else the unpacking's. Nothing
  // unpacked may be used before this has answered.
  Result<void> unpacked(Result<void> unpacking);
};

// Copies the package into `private_copy` (a new file in the updater's
// private folder, where no other account can write) and opens the copy,
// whose digest is then checked when one is given: the bytes checked are
// the bytes unpacked, whatever is renamed over the package or written into
// it meanwhile. A copy that is no zip fails at once (after its digest). The
// caller removes the copy.
Result<CheckedPackage> open_checked_package(const std::filesystem::path& package,
                                            const std::optional<std::string>& sha256,
                                            const std::filesystem::path& private_copy);

// Checks every entry first (it opens, it is no link, its name passes
// stage_entry_components), then unpacks them all below `stage`, each
// entry's output capped at its declared size and checked against its
// CRC-32. A later entry of the same name wins.
Result<void> extract_to_stage(const archive::ZipReader& zip, const std::filesystem::path& stage);

// Puts the tree at `source` over `destination`: links never followed (a
// link where the install folder needs a folder fails the copy). The files of
// `source` are moved, not copied, where both are on one volume (so the
// source's files are gone afterwards), else copied. With a journal, the
// whole plan is recorded and flushed first; then the missing folders are
// made, every entry that exists at the destination gets a second name in
// the journal's backup folder (an exact copy where the system will not
// link it) and every new file is put beside its target
// (several at once), the file system is flushed once, the journal
// says "renaming", the new files are renamed into place and the file system
// is flushed again. The first failure ends the copy (the siblings not yet
// renamed are removed); undoing the rest is the caller's roll-back.
Result<void> copy_tree(const std::filesystem::path& source, const std::filesystem::path& destination,
                       UpdateJournal* journal);

// Undoes the copy recorded in the journal at `journal_path` with the
// backups in `backup_folder` (roll_back, the file at `first_relative`
// first). A missing journal changes nothing.
Result<void> restore_backup(const std::filesystem::path& journal_path,
                            const std::filesystem::path& backup_folder, platform::Clock& clock,
                            const std::string& first_relative = {});

// The lower-cased names directly inside `folder`.
std::set<std::string> top_level_names(const std::filesystem::path& folder);

// Deletes the older launcher's files directly in the install folder: its
// named files, the "resources" and "locales" folders and every file whose
// extension is "pak", except the names in `keep` (lower-cased: the names
// the new package ships) and the restart program's. Errors are ignored.
void remove_legacy_files(const std::filesystem::path& install_folder, const std::filesystem::path& restart,
                         const std::set<std::string>& keep);

// Replaces the status file in the temp folder (whatever is at its name, a
// link as a link, with a mode of its own): the status, a line feed and the
// message, nothing after it.
Result<void> write_update_status(std::string_view status, std::string_view message);

}  // namespace lk::updater
