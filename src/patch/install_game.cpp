/*
 * Carries one installation from the request to the new game state. install_game takes the
 * operation hold, clears the cancel flag and turns a failed run into a single error event;
 * run_installation does the work. Its order matters: names are checked before they become paths,
 * log entries are written before the files they name, and the archive is deleted only after it was
 * unpacked. An archive that stays behind after a failure can be used by the next run without a new
 * download.
 */
#include "patch/install_game.h"

#include <filesystem>
#include <system_error>

#include "game/game_cdn.h"
#include "game/game_state.h"
#include "game/installation_record.h"
#include "game/lookup/install_log.h"
#include "patch/archive_download.h"
#include "patch/game_extraction.h"
#include "patch/install_folder.h"
#include "patch/install_log_book.h"
#include "platform/files.h"
#include "stores/game_folder_normalization.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

records::OperationProgress initial_progress() {
  records::OperationProgress progress;
  progress.phase = records::OperationPhase::downloading;
  progress.operation_type = "install";
  return progress;
}

Error system_error(const std::error_code& failure) {
  return Error::from_os(failure.message(), failure.value());
}

bool cancelled(const GameService& service) {
  return service.cancel_flag->load();
}

std::uint64_t size_or_zero(const fs::path& path) {
  std::error_code failure;
  const std::uintmax_t size = fs::file_size(path, failure);
  return failure ? 0 : static_cast<std::uint64_t>(size);
}

// A path whose kind cannot be read counts as nothing there.
bool something_at(const fs::path& path) {
  return platform::entry_kind(path).value_or(platform::EntryKind::Missing) != platform::EntryKind::Missing;
}

// The archive already lies complete in the folder: a regular file (never a
// link) of the size the server announces, and no partial download beside it.
bool archive_already_complete(const GameService& service, const ArchiveDownload& download) {
  if (!something_at(download.archive_path) || something_at(download.partial_path)) return false;
  if (!platform::is_regular_file_no_follow(download.archive_path)) return false;
  // The server is asked only once the local checks have passed, so an ordinary first install does
  // not pay for this request.
  const std::uint64_t total = fetch_content_length(*service.client, download.address).value_or(0);
  // Both sizes fall back to 0 on failure. Without the test for 0, a failed request and an
  // unreadable file would compare equal and pass for a complete archive.
  return total != 0 && total == size_or_zero(download.archive_path);
}

// Steps 3 to 11 of the installation: everything that ends in
// "operation-error" when it fails.
Result<void> run_installation(const GameService& service, const records::InstallGameRequest& request,
                              OperationEvents& events) {
  const records::GameInfo& info = request.game_info;
  const std::string chosen = normalize_game_folder(request.install_path);
  if (Result<void> absolute = check_absolute_install_folder(chosen); !absolute) return absolute;
  // The zip name is joined to the install folder and to the download address further down, so it
  // has to be a plain name before either is built.
  if (Result<void> plain = check_plain_remote_name("zipFileName", info.zip_file_name); !plain) return plain;
  if (Result<void> plain = check_plain_remote_name("executableName", info.executable_name); !plain)
    return plain;
  const std::string partial_name = partial_file_name(info);
  // The version is checked as part of the whole file name it ends up in: "game.zip" and "1.2" give
  // "game.zip_v1.2.partial".
  if (Result<void> plain = check_plain_remote_name("version", partial_name); !plain) return plain;
  // The folder actually used is the one recorded, remembered as the default
  // and shown by the page.
  const Result<InstallFolder> chosen_folder = choose_install_folder(
      chosen, service.config.mode, {info.zip_file_name, partial_name, std::string(kInstallLogName)});
  // The three names handed over above are what a failed run can leave behind, so a retry still
  // finds the folder free of foreign files and does not move to a sub-folder.
  if (!chosen_folder) return chosen_folder.error();
  const fs::path folder = text::utf8_to_path(chosen_folder->path);
  Result<std::string> address = game_cdn_address(service.config, info.zip_file_name);
  if (!address) return address.error();

  // The last look at the cancel flag before the folder is created; a cancel up to here leaves no
  // new folder or log.
  if (cancelled(service)) return Error("operation cancelled");
  std::error_code failure;
  fs::create_directories(folder, failure);
  if (failure) return system_error(failure);
  // Whatever goes into the folder is in its log first.
  InstallLogBook log = InstallLogBook::open(service.config, folder, chosen_folder->empty);
  // Each name is a component list of its own, because add() takes paths split into components.
  if (Result<void> logged = log.add({{info.zip_file_name}, {partial_name}}); !logged) return logged;

  const ArchiveDownload download{*address, folder / text::utf8_to_path(info.zip_file_name),
                                 folder / text::utf8_to_path(partial_name), info.zip_file_name};
  if (archive_already_complete(service, download)) {
    events.progress(archive_complete_progress(info.zip_file_name), Delivery::always);
  } else if (Result<void> downloaded = download_archive_with_resume(service, download, events); !downloaded) {
    return downloaded;
  }
  Result<std::vector<std::vector<std::string>>> entries = archive_entries_written(download.archive_path);
  // A failure to list the entries is not reported here: extract_game_archive() opens the same file
  // next and answers with its own error.
  if (entries) {
    if (Result<void> logged = log.add(*entries); !logged) return logged;
  }
  if (Result<void> extracted =
          extract_game_archive(*service.cancel_flag, download.archive_path, folder, events);
      !extracted) {
    // A damaged archive of the announced size would be taken as complete
    // and fail again at every try: it goes, so the next install downloads it.
    if (!cancelled(service) && archive_is_damaged(download.archive_path))
      fs::remove(download.archive_path, failure);
    // The answer is the extraction's error, even when removing the damaged archive failed.
    return extracted;
  }
  // The error code is not looked at after these two removals: a leftover download does not turn a
  // finished installation into a failed one.
  fs::remove(download.archive_path, failure);
  fs::remove(download.partial_path, failure);
  return record_installed_game(service.config, chosen_folder->path, info);
}

}  // namespace

std::string partial_file_name(const records::GameInfo& info) {
  return info.zip_file_name + "_v" + info.version + ".partial";
}

Result<records::GameState> install_game(AppState& state, const records::InstallGameRequest& request,
                                        OperationEvents& events) {
  Result<OperationHold> hold = begin_game_operation(state, initial_progress(), "install");
  if (!hold) return hold.error();
  // Clears a cancel left over from an earlier operation. It has to follow the hold, since clearing
  // the flag earlier could wipe out a cancel meant for an operation still running.
  state.game.cancel_flag->exchange(false);

  // The result is kept instead of being answered at once, so that the hold, moved into the block
  // that follows, ends before the error or completion event goes out.
  Result<void> installed = run_installation(state.game, request, events);
  { OperationHold released = std::move(*hold); }
  if (!installed) {
    events.error(installed.error().message());
    return installed.error();
  }
  Result<records::GameState> game_state = evaluate_game_state(state.game, request.game_info);
  if (!game_state) return game_state.error();
  events.complete(*game_state);
  return game_state;
}

}  // namespace lk
