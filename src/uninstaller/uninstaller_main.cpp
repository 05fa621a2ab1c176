#include "uninstaller/uninstaller_main.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "game/lookup/game_folder.h"
#include "game/lookup/installed_entries_removal.h"
#include "game/traces/game_traces.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/program_files.h"
#include "platform/real_path.h"
#include "text/path_text.h"
#include "uninstaller/installed_games_pruning.h"
#include "uninstaller/removal_guard.h"
#include "uninstaller/temp_relaunch.h"
#include "uninstaller/uninstall_box_scripts.h"
#include "uninstaller/uninstall_boxes.h"
#include "uninstaller/uninstall_keys.h"
#include "uninstaller/uninstall_options.h"

namespace lk::uninstaller {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> running_program() {
  Result<fs::path> program = platform::current_program_path();
  if (!program) return std::nullopt;
  return *program;
}

// What the uninstaller says about a folder without the game.
std::string folder_left_text(std::string_view install_dir) {
  return "Emberwake was not found in " + std::string(install_dir) +
         ": the folder is left as it is; only the uninstall entries and the launcher's records that name it "
         "were "
         "removed.";
}

// The folder itself: links and junctions on the way resolved, so that the
// guard and the removal look at the real folder however the entry or the
// record spells it. A relative path stays as written: the guard refuses it.
std::string real_install_dir(const std::string& install_dir) {
  const fs::path given = text::utf8_to_path(install_dir);
  if (!given.is_absolute()) return install_dir;
  Result<fs::path> real = platform::real_path(given);
  return real ? text::path_to_utf8(*real) : install_dir;
}

// The folder's texts that uninstall keys and launcher records may name it
// by: the path as given and, when it differs, the real one.
std::vector<std::string> install_dir_texts(const std::string& given, const std::string& real) {
  if (real == given) return {given};
  return {given, real};
}

}  // namespace

int uninstaller_main(const std::vector<std::string>& arguments) {
  const std::optional<fs::path> program = running_program();
  const UninstallOptions options = read_uninstall_options(arguments, program);
  // A refusal is shown in a box, or written to standard error in a silent run.
  const auto refuse = [&](std::string_view text) {
    if (options.silent) {
      std::cerr << text << '\n';
    } else {
      show_uninstall_message_box(kFailedTitle, text);
    }
    return 1;
  };
  const std::string real_dir = real_install_dir(options.install_dir);

  if (options.from_temp) {
    if (options.first_instance) wait_for_first_instance(*options.first_instance, kFirstInstanceWait);
  } else if (program && (program_lies_inside(*program, options.install_dir) ||
                         program_lies_inside(*program, real_dir))) {
    // Returns only when the copy could not be made or started.
    return refuse(relaunch_from_temp(options));
  }

  if (!options.silent && !confirm_uninstall(options.install_dir)) return 0;

  if (const std::optional<std::string> reason = reason_to_protect_install_dir(real_dir)) {
    return refuse("Emberwake cannot be removed from " + options.install_dir + ": " + *reason);
  }
  // A record alone never lets a folder go: without the game in it, only
  // what names it goes.
  if (reason_to_refuse_removal(real_dir)) {
    for (const std::string& install_dir : install_dir_texts(options.install_dir, real_dir)) {
      delete_uninstall_keys(uninstaller_edition(), install_dir);
      prune_installed_games(install_dir);
    }
    if (options.silent) {
      std::cerr << folder_left_text(options.install_dir) << '\n';
    } else {
      show_uninstall_message_box(kCompleteTitle, folder_left_text(options.install_dir));
    }
    return 0;
  }
  // What the installation wrote goes, the deployed uninstaller last, so a
  // folder that cannot be removed whole still holds the program that the
  // system's list of programs starts to try again; the rest stays.
  Result<std::size_t> kept =
      remove_installed_entries(text::utf8_to_path(real_dir), platform::program_file_name("uninstall"));
  if (!kept) return refuse("failed to remove install folder: " + kept.error().chain());
  const std::vector<std::string> texts = install_dir_texts(options.install_dir, real_dir);
  for (const std::string& install_dir : texts)
    delete_uninstall_keys(uninstaller_edition(), install_dir);
  purge_game_traces(kGameId);
  for (const std::string& install_dir : texts)
    prune_installed_games(install_dir);
  if (*kept == 0) {
    if (!options.silent) show_uninstall_message_box(kCompleteTitle, kCompleteText);
  } else if (options.silent) {
    std::cerr << kept_entries_text(*kept, real_dir) << '\n';
  } else {
    show_uninstall_message_box(kCompleteTitle,
                               std::string(kCompleteText) + "\n" + kept_entries_text(*kept, real_dir));
  }
  return 0;
}

}  // namespace lk::uninstaller
