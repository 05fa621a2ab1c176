#include "updater/selfrenew_run.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "archive/entry_name.h"
#include "platform/elevation.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/private_copy.h"
#include "platform/process.h"
#include "platform/tree_removal.h"
#include "platform/windows_command_line.h"
#include "records/update_payload.h"
#include "text/path_text.h"
#include "updater/command_line.h"
#include "updater/pid_wait.h"
#include "updater/restart_path.h"
#include "updater/update_files.h"
#include "updater/update_journal.h"
#include "updater/update_request.h"
#include "updater/work_folder.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;

// How long a run waits for another run on the same install folder.
constexpr auto kLockWait = 30s;

// The checked request: the install folder and where the restart program
// lies below it.
struct CheckedUpdate {
  records::UpdatePayload payload;
  std::vector<std::string> restart_components;
  std::string restart_relative;  // the same, "/"-separated as the journal writes it
};

Result<CheckedUpdate> check_update(records::UpdatePayload payload) {
  std::error_code failure;
  if (!fs::is_regular_file(text::utf8_to_path(payload.zip), failure)) return Error("zip path is invalid");
  if (!fs::is_directory(text::utf8_to_path(payload.target), failure)) return Error("target path is invalid");
  std::optional<std::vector<std::string>> restart = restart_below_target(payload.target, payload.restart);
  if (!restart) return Error(std::string(kRestartOutsideMessage));
  std::string relative;
  for (const std::string& component : *restart)
    relative += (relative.empty() ? "" : "/") + component;
  return CheckedUpdate{std::move(payload), std::move(*restart), std::move(relative)};
}

void remove_tree(const fs::path& path) {
  if (!path.empty()) (void)platform::remove_tree(path);
}

Error os_failure(const std::string& what, const std::error_code& failure) {
  return Error(what, Error::from_os(failure.message(), failure.value()));
}

// Finishes what an interrupted run for the same install folder left, by
// whichever path it came: its copy is undone unless it was complete, then
// its files go. A journal that cannot be read, or that another folder's
// run wrote, fails the run and changes nothing.
Result<void> recover_interrupted_update(const WorkFolder& work, const platform::FolderIdentity& install,
                                        const std::string& restart_relative, platform::Clock& clock) {
  if (platform::path_exists(work.journal())) {
    Result<std::optional<JournalRecord>> record = read_update_journal(work.journal());
    if (!record) return record.error();
    if (*record && (*record)->identity != install.key)
      return Error("update journal does not belong to this update: " + text::path_to_utf8(work.journal()));
    if (*record && !(*record)->done) {
      (*record)->target = install.final_path;
      if (Result<void> undone = roll_back(**record, work.backup(), clock, restart_relative); !undone)
        return Error("failed to roll back the interrupted update (the replaced files are kept in " +
                         text::path_to_utf8(work.backup()) + ")",
                     undone.error());
    }
  }
  remove_tree(work.stage());
  remove_tree(work.backup());
  std::error_code failure;
  fs::remove(work.package(), failure);
  if (failure) return os_failure("failed to remove " + text::path_to_utf8(work.package()), failure);
  fs::remove(work.journal(), failure);
  if (failure) return os_failure("failed to remove " + text::path_to_utf8(work.journal()), failure);
  return ok();
}

// A run's journal over its working folder; the backup is kept with it when
// the roll-back failed, since it is then all that is left of the old files.
struct RunFiles {
  const WorkFolder& work;
  std::optional<UpdateJournal> journal{};
  bool keep_backup = false;

  Result<void> create(const platform::FolderIdentity& install) {
    for (const fs::path& folder : {work.stage(), work.backup()}) {
      std::error_code failure;
      fs::create_directory(folder, failure);
      if (failure) return os_failure("failed to create " + text::path_to_utf8(folder), failure);
    }
    Result<UpdateJournal> begun =
        UpdateJournal::begin(work.journal(), install.key, install.final_path, work.backup());
    if (!begun) return begun.error();
    journal.emplace(std::move(*begun));
    return ok();
  }

  void remove() {
    remove_tree(work.stage());
    std::error_code ignored;
    fs::remove(work.package(), ignored);
    if (keep_backup) return;
    journal.reset();
    remove_tree(work.backup());
    fs::remove(work.journal(), ignored);
  }
};

// Copies the stage over the install folder under the journal; a failed copy
// is undone, the launcher program first, and when that fails too the
// backup and the journal stay for the next run.
Result<void> copy_over_install(RunFiles& files, const fs::path& target, const std::string& restart_relative,
                               platform::Clock& clock) {
  Result<void> copied = copy_tree(files.work.stage(), target, &*files.journal);
  if (copied) copied = files.journal->record_done();
  if (copied) return ok();
  if (Result<void> restored =
          restore_backup(files.work.journal(), files.work.backup(), clock, restart_relative);
      !restored) {
    files.keep_backup = true;
    return Error(copied.error().chain() + "; the roll-back failed too (" + restored.error().chain() +
                 "), the replaced files are kept in " + text::path_to_utf8(files.work.backup()));
  }
  return copied;
}

Result<void> unpack_and_copy(const CheckedUpdate& update, RunFiles& files,
                             const platform::FolderIdentity& install, platform::Clock& clock) {
  const fs::path& target = install.final_path;
  Result<void> applied = files.create(install);
  if (!applied) return applied;
  {
    Result<CheckedPackage> package = open_checked_package(text::utf8_to_path(update.payload.zip),
                                                          update.payload.sha256, files.work.package());
    if (!package) return package.error();
    applied = package->unpacked(extract_to_stage(package->zip, files.work.stage()));
  }
  // Gone before the file system is flushed, the copy is never written out.
  std::error_code ignored;
  fs::remove(files.work.package(), ignored);
  if (applied && !platform::is_regular_file_no_follow(
                     archive::path_below(files.work.stage(), update.restart_components)))
    applied = Error("restart program missing from the update");
  if (!applied) return applied;
  // The copy moves the stage's files away.
  const std::set<std::string> shipped = top_level_names(files.work.stage());
  applied = copy_over_install(files, target, update.restart_relative, clock);
  if (applied) remove_legacy_files(target, text::utf8_to_path(update.payload.restart), shipped);
  return applied;
}

Result<void> start_launcher(const records::UpdatePayload& payload) {
  Result<std::uint32_t> started =
      platform::start_detached({.program = text::utf8_to_path(payload.restart),
                                .working_folder = text::utf8_to_path(payload.target),
                                .creation_flags = platform::kCreateNoWindow});
  if (!started) return started.error();
  return ok();
}

// The update applied: the package goes, the status says so and the
// launcher starts.
Result<void> finish_update(const records::UpdatePayload& payload) {
  std::error_code ignored;
  fs::remove(text::utf8_to_path(payload.zip), ignored);
  (void)write_update_status("success", "update applied");
  return start_launcher(payload);
}

// The launcher starts before the working files go (the journal says the
// copy is done, so a crash in between costs nothing): freeing the old
// files' space is no wait for the player.
Result<void> apply_update(const CheckedUpdate& update, platform::Clock& clock) {
  const records::UpdatePayload& payload = update.payload;
  const fs::path target = text::utf8_to_path(payload.target);
  Result<platform::FolderIdentity> install = platform::folder_identity(target);
  if (!install) return Error("failed to open the install folder " + payload.target, install.error());
  Result<WorkFolder> work = open_work_folder(*install);
  if (!work) return work.error();
  Result<platform::FileLock> lock = lock_work_folder(*work, clock, kLockWait);
  if (!lock) return lock.error();
  if (Result<void> gone = wait_for_pid_exit(payload.pid, clock); !gone) return gone;
  if (Result<void> recovered = recover_interrupted_update(*work, *install, update.restart_relative, clock);
      !recovered)
    return recovered;
  RunFiles files{*work};
  Result<void> applied = unpack_and_copy(update, files, *install, clock);
  if (applied) applied = finish_update(payload);
  files.remove();
  return applied;
}

Result<void> update_and_restart(const std::vector<std::string>& arguments, platform::Clock& clock) {
  Result<records::UpdatePayload> payload = read_update_request(arguments);
  if (!payload) return payload.error();
  Result<CheckedUpdate> update = check_update(std::move(*payload));
  if (!update) return update.error();
  return apply_update(*update, clock);
}

}  // namespace

std::vector<std::string> elevated_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> handed{"--elevated"};
  // An empty list has no program path to skip, and begin() + 1 would be invalid for it. Otherwise
  // {"selfrenew.exe", "--a", "1"} becomes {"--elevated", "--a", "1"}.
  if (!arguments.empty()) handed.insert(handed.end(), arguments.begin() + 1, arguments.end());
  return handed;
}

Result<void> relaunch_elevated(const std::vector<std::string>& arguments) {
  Result<fs::path> program = platform::current_program_path();
  if (!program) return program.error();
  const std::vector<std::string> handed = elevated_arguments(arguments);
  const std::intptr_t code =
      platform::run_elevated(*program, handed, platform::join_windows_command_line(handed));
  // Follows the ShellExecute convention, where a value above 32 means success: 42 passes, while 5
  // ends up in the error text.
  if (code <= 32) return Error("failed to start elevated process (code " + std::to_string(code) + ")");
  return ok();
}

int run_selfrenew(const std::vector<std::string>& arguments, platform::Clock& clock) {
  const bool elevated = has_flag(arguments, "--elevated");
  Result<void> outcome = elevated ? update_and_restart(arguments, clock) : relaunch_elevated(arguments);
  if (!outcome) (void)write_update_status("failed", outcome.error().chain());
  // The launcher's private copy of this program is used once; where the
  // system lets a running program go (not Windows, where the launcher
  // removes it at its next update), it goes now. The instance that handed
  // over to its elevated copy keeps the file that copy runs.
  if (elevated) {
    if (Result<fs::path> program = platform::current_program_path())
      platform::remove_private_copy(*program, platform::temp_folder(), records::kUpdaterCopyFolderPrefix);
  }
  return outcome ? 0 : 1;
}

}  // namespace lk::updater
