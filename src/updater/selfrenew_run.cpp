#include "updater/selfrenew_run.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "archive/entry_name.h"
#include "crypto/sha256.h"
#include "platform/elevation.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/tree_removal.h"
#include "platform/windows_command_line.h"
#include "records/update_payload.h"
#include "text/ascii.h"
#include "text/path_text.h"
#include "updater/command_line.h"
#include "updater/pid_wait.h"
#include "updater/restart_path.h"
#include "updater/update_files.h"
#include "updater/update_journal.h"
#include "updater/update_request.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagePrefix = "lklauncher-update-stage-";
constexpr std::string_view kBackupPrefix = "lklauncher-update-backup-";

// The checked request: the install folder and where the restart program
// lies below it.
struct CheckedUpdate {
  records::UpdatePayload payload;
  std::vector<std::string> restart_components;
};

Result<CheckedUpdate> check_update(records::UpdatePayload payload) {
  std::error_code failure;
  if (!fs::is_regular_file(text::utf8_to_path(payload.zip), failure)) return Error("zip path is invalid");
  if (!fs::is_directory(text::utf8_to_path(payload.target), failure)) return Error("target path is invalid");
  std::optional<std::vector<std::string>> restart = restart_below_target(payload.target, payload.restart);
  if (!restart) return Error(std::string(kRestartOutsideMessage));
  return CheckedUpdate{std::move(payload), std::move(*restart)};
}

void remove_tree(const fs::path& path) {
  if (!path.empty()) (void)platform::remove_tree(path);
}

// A working folder that a journal names: only ever one of ours, directly in
// the temp folder and no link, so a planted journal cannot send the removal
// or the roll-back elsewhere.
bool is_working_folder(const fs::path& path, const fs::path& temp_folder) {
  const std::string name = text::path_to_utf8(path.filename());
  return journal_folder_key(path.parent_path()) == journal_folder_key(temp_folder) &&
         (name.starts_with(kStagePrefix) || name.starts_with(kBackupPrefix)) &&
         !platform::is_symbolic_link(path);
}

// Finishes what an interrupted run for the same install folder left: its
// copy is undone unless it was complete, then its folders and journal go.
Result<void> recover_interrupted_update(const fs::path& journal_path, const fs::path& temp_folder,
                                        const fs::path& target) {
  if (!platform::path_exists(journal_path)) return ok();
  Result<std::optional<JournalRecord>> record = read_update_journal(journal_path);
  if (!record) return record.error();
  if (*record) {
    const JournalRecord& earlier = **record;
    if (journal_folder_key(earlier.target) != journal_folder_key(target) ||
        !is_working_folder(earlier.backup_folder, temp_folder) ||
        !is_working_folder(earlier.stage_folder, temp_folder))
      return Error("update journal does not belong to this update: " + text::path_to_utf8(journal_path));
    if (!earlier.done) {
      if (Result<void> undone = roll_back(earlier); !undone)
        return Error("failed to roll back the interrupted update (the replaced files are kept in " +
                         text::path_to_utf8(earlier.backup_folder) + ")",
                     undone.error());
    }
    remove_tree(earlier.stage_folder);
    remove_tree(earlier.backup_folder);
  }
  std::error_code failure;
  fs::remove(journal_path, failure);
  if (failure)
    return Error("failed to remove " + text::path_to_utf8(journal_path),
                 Error::from_os(failure.message(), failure.value()));
  return ok();
}

Result<void> check_package_digest(const records::UpdatePayload& payload) {
  if (!payload.sha256) return ok();
  Result<std::string> digest = crypto::sha256_file_hex(text::utf8_to_path(payload.zip));
  if (!digest) return digest.error();
  if (!equal_ignoring_ascii_case(*digest, *payload.sha256))
    return Error("update package does not match its sha256");
  return ok();
}

// A run's stage and backup folders and its journal, which names both from
// the start, so that a run after a crash clears whatever this one left.
struct WorkingFolders {
  fs::path stage{};
  fs::path backup{};
  fs::path journal_path{};
  std::optional<UpdateJournal> journal{};
  bool keep_backup = false;  // the roll-back failed: the backup is all that is left of the old files
};

Result<void> create_working_folders(WorkingFolders& folders, const fs::path& temp_folder,
                                    const fs::path& target) {
  Result<fs::path> stage = create_working_folder(temp_folder, kStagePrefix);
  if (!stage) return stage.error();
  folders.stage = *stage;
  Result<fs::path> backup = create_working_folder(temp_folder, kBackupPrefix);
  if (!backup) return backup.error();
  folders.backup = *backup;
  Result<UpdateJournal> journal =
      UpdateJournal::begin(folders.journal_path, target, folders.backup, folders.stage);
  if (!journal) return journal.error();
  folders.journal.emplace(std::move(*journal));
  return ok();
}

void remove_working_folders(WorkingFolders& folders) {
  remove_tree(folders.stage);
  if (folders.keep_backup) return;
  remove_tree(folders.backup);
  if (!folders.journal) return;
  folders.journal.reset();
  std::error_code ignored;
  fs::remove(folders.journal_path, ignored);
}

// Copies the stage over the install folder under the journal; a failed copy
// is undone, and when that fails too the backup is kept and named.
Result<void> copy_over_install(WorkingFolders& folders, const fs::path& target) {
  Result<void> copied = copy_tree(folders.stage, target, &*folders.journal);
  if (copied) copied = folders.journal->record_done();
  if (copied) return ok();
  if (Result<void> restored = restore_backup(folders.journal_path); !restored) {
    folders.keep_backup = true;
    return Error(copied.error().chain() + "; the roll-back failed too (" + restored.error().chain() +
                 "), the replaced files are kept in " + text::path_to_utf8(folders.backup));
  }
  return copied;
}

Result<void> apply_update(const CheckedUpdate& update, platform::Clock& clock) {
  const records::UpdatePayload& payload = update.payload;
  const fs::path target = text::utf8_to_path(payload.target);
  const fs::path zip = text::utf8_to_path(payload.zip);
  if (Result<void> gone = wait_for_pid_exit(payload.pid, clock); !gone) return gone;
  const fs::path temp_folder = platform::temp_folder();
  WorkingFolders folders{.journal_path = journal_path_for(temp_folder, target)};
  if (Result<void> recovered = recover_interrupted_update(folders.journal_path, temp_folder, target);
      !recovered)
    return recovered;
  if (Result<void> checked = check_package_digest(payload); !checked) return checked;
  Result<void> applied = create_working_folders(folders, temp_folder, target);
  if (applied) applied = extract_to_stage(zip, folders.stage);
  if (applied &&
      !platform::is_regular_file_no_follow(archive::path_below(folders.stage, update.restart_components)))
    applied = Error("restart program missing from the update");
  if (applied) applied = copy_over_install(folders, target);
  if (applied)
    remove_legacy_files(target, text::utf8_to_path(payload.restart), top_level_names(folders.stage));
  remove_working_folders(folders);
  if (!applied) return applied;
  std::error_code ignored;
  fs::remove(zip, ignored);
  return ok();
}

Result<void> start_launcher(const records::UpdatePayload& payload) {
  Result<std::uint32_t> started =
      platform::start_detached({.program = text::utf8_to_path(payload.restart),
                                .working_folder = text::utf8_to_path(payload.target),
                                .creation_flags = platform::kCreateNoWindow});
  if (!started) return started.error();
  return ok();
}

Result<void> update_and_restart(const std::vector<std::string>& arguments, platform::Clock& clock) {
  Result<records::UpdatePayload> payload = read_update_request(arguments);
  if (!payload) return payload.error();
  Result<CheckedUpdate> update = check_update(std::move(*payload));
  if (!update) return update.error();
  if (Result<void> applied = apply_update(*update, clock); !applied) return applied;
  (void)write_update_status("success", "update applied");
  return start_launcher(update->payload);
}

}  // namespace

std::vector<std::string> elevated_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> handed{"--elevated"};
  if (!arguments.empty()) handed.insert(handed.end(), arguments.begin() + 1, arguments.end());
  return handed;
}

Result<void> relaunch_elevated(const std::vector<std::string>& arguments) {
  Result<fs::path> program = platform::current_program_path();
  if (!program) return program.error();
  const std::vector<std::string> handed = elevated_arguments(arguments);
  const std::intptr_t code =
      platform::run_elevated(*program, handed, platform::join_windows_command_line(handed));
  if (code <= 32) return Error("failed to start elevated process (code " + std::to_string(code) + ")");
  return ok();
}

int run_selfrenew(const std::vector<std::string>& arguments, platform::Clock& clock) {
  Result<void> outcome =
      has_flag(arguments, "--elevated") ? update_and_restart(arguments, clock) : relaunch_elevated(arguments);
  if (outcome) return 0;
  (void)write_update_status("failed", outcome.error().chain());
  return 1;
}

}  // namespace lk::updater
