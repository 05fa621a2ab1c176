/*
 * Brings an installed game up to the version in the remote game info. run_game_update finds the
 * installation and frames the run; bring_files_up_to_date fetches the file list, logs its entries,
 * hashes the local files and replaces the changed ones one after another. The version is recorded
 * only after all of that succeeded, so a run that stops halfway leaves the record alone, and the
 * next run replaces just what still differs. The service's cancel flag is cleared at the start and
 * read again between steps.
 */
#include "patch/update/game_update.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <system_error>

#include "debug_log/debug_log.h"
#include "game/game_cdn.h"
#include "game/game_info.h"
#include "game/installation_record.h"
#include "game/local_installation.h"
#include "patch/install_folder.h"
#include "patch/install_log_book.h"
#include "patch/update/changed_files.h"
#include "patch/update/listed_path.h"
#include "patch/update/real_folders.h"
#include "patch/update/replace_game_file.h"
#include "text/path_text.h"

namespace lk {
namespace {

constexpr std::chrono::seconds kFileListTimeout{25};

records::OperationProgress update_progress(records::OperationPhase phase) {
  records::OperationProgress progress;
  progress.phase = phase;
  progress.operation_type = "update";
  return progress;
}

// Caps the count at the 32-bit maximum, where a plain cast would wrap round.
std::uint32_t clamp_count(std::size_t count) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

Result<records::FileListManifest> fetch_file_list(const GameService& service, const std::string& address) {
  Result<net::Response> response =
      service.client->fetch({.url = address, .overall_timeout = std::chrono::milliseconds(kFileListTimeout)});
  if (!response) return response.error();
  // The status is tested before the body is decoded; otherwise the text of an error page would
  // surface as a broken manifest.
  if (response->head.status >= 400) return net::status_error(response->head);
  Result<records::FileListManifest> manifest = records::deserialize_file_list_manifest(response->body);
  if (!manifest) return Error("failed to decode game update manifest", manifest.error());
  return manifest;
}

// The figures of the event sent after each replaced file.
class ReplacementProgress {
 public:
  // The totals cover the changed files only, so the percentage measures the work to be done and
  // not the size of the game. The clock starts here, so the object belongs right before the first
  // replacement. It keeps a reference to the clock, which has to outlive it.
  ReplacementProgress(const std::vector<records::ManifestFileEntry>& changed, const platform::Clock& clock)
      : m_clock(clock), m_total_files(clamp_count(changed.size())) {
    for (const records::ManifestFileEntry& entry : changed)
      m_total_bytes += entry.size;
    m_start = clock.steady_now();
  }

  // To be called once for each replaced file, as it adds the entry before it computes the figures.
  // With changed files of 300 and 100 bytes the first call gives 75 % and the second 100 %.
  records::OperationProgress after(const records::ManifestFileEntry& entry) {
    m_done_bytes += entry.size;
    ++m_completed;
    records::OperationProgress progress = update_progress(records::OperationPhase::downloading);
    // When all changed files are empty there are no bytes to divide by, and each event shows 100
    // %.
    progress.percentage =
        m_total_bytes == 0 ? 100.0
                           : 100.0 * static_cast<double>(m_done_bytes) / static_cast<double>(m_total_bytes);
    progress.current_file = entry.path;
    progress.completed_files = m_completed;
    progress.total_files = m_total_files;
    progress.downloaded_bytes = m_done_bytes;
    progress.total_bytes = m_total_bytes;
    // At least a millisecond is assumed, so a first file replaced at once does not divide by zero.
    const double elapsed =
        std::max(std::chrono::duration<double>(m_clock.steady_now() - m_start).count(), 0.001);
    progress.speed_bps = static_cast<double>(m_done_bytes) / elapsed;
    progress.eta_seconds = eta_seconds(progress.speed_bps);
    return progress;
  }

  // Tells about the entry last given to after(), so it has to be asked afterwards.
  bool is_last() const { return m_completed == m_total_files; }

 private:
  std::uint64_t eta_seconds(double speed) const {
    // Written as a negation so that a speed that is not a number ends here too.
    if (!(speed > 0.0)) return 0;
    // The comparison keeps the unsigned subtraction from wrapping to a huge number.
    const std::uint64_t left = m_total_bytes > m_done_bytes ? m_total_bytes - m_done_bytes : 0;
    const double seconds = static_cast<double>(left) / speed;
    // Converting a double beyond the integer's range is undefined, so the limit is answered
    // directly. Below it the cast drops the fraction: 100 bytes left at 40 bytes per second give 2
    // seconds.
    if (seconds >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
      return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(seconds);
  }

  const platform::Clock& m_clock;
  std::uint32_t m_total_files;
  std::uint32_t m_completed = 0;
  std::uint64_t m_total_bytes = 0;
  std::uint64_t m_done_bytes = 0;
  std::chrono::steady_clock::time_point m_start;
};

Result<void> replace_listed_file(const GameUpdateRun& run, const std::string& version_address,
                                 const std::filesystem::path& game_folder,
                                 const records::ManifestFileEntry& entry) {
  Result<std::vector<std::string>> components = listed_path_components(entry.path);
  if (!components) return Error("failed to update game file: " + entry.path, components.error());
  // The last component is the file, the rest its folders: "bin/x64/a.dll" needs "bin" and "x64".
  // At least one component is required, since end() - 1 is undefined on an empty vector.
  const std::vector<std::string> folders(components->begin(), components->end() - 1);
  if (Result<void> made = make_real_folders(game_folder, folders); !made) return made.error();
  const UpdateTransfer transfer{*run.service.client, *run.service.cancel_flag, run.clock};
  Result<void> replaced = replace_game_file(transfer, listed_file_address(version_address, *components),
                                            listed_file_target(game_folder, *components), entry.sha256);
  // Asked before the result is looked at, so a transfer broken off by a cancel is reported as
  // cancelled and not as a failed file. A cancel that arrives just as the file is done ends the
  // run as well.
  if (run.service.cancel_flag->load()) return Error("operation cancelled");
  if (!replaced) return Error("failed to update game file: " + entry.path, replaced.error());
  return ok();
}

// The game's files go into the folder's install log before any is written,
// so that an installation without a log (an older launcher's) gets one.
Result<void> log_listed_files(const GameUpdateRun& run, const std::filesystem::path& game_folder,
                              const std::vector<records::ManifestFileEntry>& files) {
  std::error_code failure;
  // A missing folder and an empty one both count as new. This matters only when the folder has no
  // log yet, since an existing log keeps its own mark.
  const bool folder_is_new =
      !std::filesystem::exists(game_folder, failure) || std::filesystem::is_empty(game_folder, failure);
  if (Result<void> made = make_real_folders(game_folder, {}); !made) return made.error();
  std::vector<std::vector<std::string>> entries;
  // A path that cannot be split is left out of the log. Nothing gets written for it either,
  // because replace_listed_file() fails on the same check before it creates anything.
  for (const records::ManifestFileEntry& file : files) {
    if (Result<std::vector<std::string>> components = listed_path_components(file.path))
      entries.push_back(std::move(*components));
  }
  return InstallLogBook::open(run.service.config, game_folder, folder_is_new).add(entries);
}

// Steps from the file list on; their failures are logged by the caller.
Result<void> bring_files_up_to_date(const GameUpdateRun& run, const records::GameInfo& remote,
                                    const std::filesystem::path& game_folder) {
  const GameService& service = run.service;
  if (service.cancel_flag->load()) return Error("operation cancelled");
  // The version names a folder of the address: "..", for one, would climb out.
  if (Result<void> plain = check_plain_remote_name("version", remote.version); !plain) return plain.error();
  Result<std::string> version_address = game_cdn_address(service.config, remote.version);
  if (!version_address) return version_address.error();
  // The list lies in the version's folder, and the files are fetched from below the same address.
  Result<records::FileListManifest> manifest = fetch_file_list(service, *version_address + "/filelist.json");
  if (!manifest) return manifest.error();

  if (Result<void> logged = log_listed_files(run, game_folder, manifest->files); !logged)
    return logged.error();

  records::OperationProgress listed = update_progress(records::OperationPhase::checking);
  // Counts every listed file, while the events of the replacement count the changed ones only, so
  // the total can drop from one phase to the next.
  listed.total_files = clamp_count(manifest->files.size());
  run.events.progress(listed, Delivery::always);

  Result<std::vector<LocalFileHash>> local =
      scan_listed_files(game_folder, manifest->files, *service.cancel_flag, run.hash_threads);
  if (!local) return local.error();
  const std::vector<records::ManifestFileEntry> changed = select_changed_files(manifest->files, *local);
  // With nothing to replace, one event at 100 % closes the progress, and the caller still records
  // the version.
  if (changed.empty()) {
    records::OperationProgress nothing = update_progress(records::OperationPhase::downloading);
    nothing.percentage = 100.0;
    run.events.progress(nothing, Delivery::always);
    return ok();
  }

  // Created after the scan, so the time spent on hashing does not lower the speed shown.
  ReplacementProgress progress(changed, run.clock);
  for (const records::ManifestFileEntry& entry : changed) {
    // A cancel between two files keeps the files replaced so far; there is no step back to the
    // earlier ones.
    if (service.cancel_flag->load()) return Error("operation cancelled");
    if (Result<void> replaced = replace_listed_file(run, *version_address, game_folder, entry); !replaced) {
      return replaced.error();
    }
    // A statement of its own, because is_last() needs after() to have run and the order in which
    // call arguments are evaluated is not fixed.
    const records::OperationProgress after = progress.after(entry);
    run.events.progress(after, progress.is_last() ? Delivery::always : Delivery::coalesced);
  }
  return ok();
}

}  // namespace

Result<void> run_game_update(const GameUpdateRun& run, const records::GameInfo& remote) {
  const GameService& service = run.service;
  // A cancel left over from an earlier operation would otherwise end this run at its first check.
  service.cancel_flag->exchange(false);
  Result<std::optional<LocalInstallation>> local = find_local_installation(service.config);
  if (!local) return local.error();
  // The lookup itself worked here but found no installation, which is told apart from a lookup
  // that failed.
  if (!*local) return Error("game not installed");
  const std::string& game_folder = (*local)->folder;
  // A relative folder (from an older launcher's settings or an uninstall
  // entry) would have the game written into the working folder.
  if (Result<void> absolute = check_absolute_install_folder(game_folder); !absolute) return absolute;

  if (Result<void> updated = bring_files_up_to_date(run, remote, text::utf8_to_path(game_folder)); !updated) {
    // Only failures from the file list steps reach the debug log; the ones answered above, such as
    // a missing installation, do not.
    debug_log(service.config, "game.update.error",
              "version=" + remote.version + ", error=" + updated.error().chain());
    return updated.error();
  }
  // Runs after an update without changed files too, so the recorded version moves on even when
  // every file already matched.
  return record_installed_game(service.config, game_folder, remote);
}

}  // namespace lk
