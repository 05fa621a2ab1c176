#include "uninstaller/uninstaller_main.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "game/lookup/game_folder.h"
#include "game/lookup/game_folder_removal.h"
#include "game/traces/game_traces.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/program_files.h"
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

}  // namespace

int uninstaller_main(const std::vector<std::string>& arguments) {
  const std::optional<fs::path> program = running_program();
  const UninstallOptions options = read_uninstall_options(arguments, program);
  const auto report = [&](std::string_view title, std::string_view text) {
    if (!options.silent) show_uninstall_message_box(title, text);
  };

  if (options.from_temp) {
    if (options.first_instance) wait_for_first_instance(*options.first_instance, kFirstInstanceWait);
  } else if (program && program_lies_inside(*program, options.install_dir)) {
    // Returns only when the copy could not be made or started.
    report(kFailedTitle, relaunch_from_temp(options));
    return 1;
  }

  if (!options.silent && !confirm_uninstall(options.install_dir)) return 0;

  if (reason_to_protect_install_dir(options.install_dir)) {
    report(kFailedTitle, "not a game folder: " + options.install_dir);
    return 1;
  }
  // A record alone never lets a folder go: without the game in it, only
  // what names it goes.
  if (reason_to_refuse_removal(options.install_dir)) {
    delete_uninstall_keys(uninstaller_edition(), options.install_dir);
    prune_installed_games(options.install_dir);
    if (options.silent) {
      std::cerr << folder_left_text(options.install_dir) << '\n';
    } else {
      show_uninstall_message_box(kCompleteTitle, folder_left_text(options.install_dir));
    }
    return 0;
  }
  // The deployed uninstaller goes last, so a folder that cannot be removed
  // whole still holds the program that the system's list of programs starts
  // to try again.
  const fs::path folder = text::utf8_to_path(options.install_dir);
  if (Result<void> removed = remove_game_folder(folder, folder / platform::program_file_name("uninstall"));
      !removed) {
    report(kFailedTitle, "failed to remove install folder: " + removed.error().chain());
    return 1;
  }
  delete_uninstall_keys(uninstaller_edition(), options.install_dir);
  purge_game_traces(kGameId);
  prune_installed_games(options.install_dir);
  report(kCompleteTitle, kCompleteText);
  return 0;
}

}  // namespace lk::uninstaller
