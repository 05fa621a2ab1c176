/*
 * Finds helper programs by trying a list of places in order and taking the first regular file, and
 * copies the uninstaller into a game folder. program_candidates() only builds paths;
 * find_program() feeds it the folder from launcher_install_dir() and tests each result on disk.
 * deploy_uninstaller() takes its source from that search and puts the copy in place with a rename.
 */
#include "game/program_search.h"

#include <array>
#include <system_error>

#include "platform/known_folders.h"
#include "platform/program_files.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Relative to the working folder; development builds only.
constexpr std::array<std::string_view, 7> kWorkingTreePlaces = {
    "bin/",
    "resources/bin/",
    "src-vellum/bin/",
    "src-vellum/target/debug/",
    "src-vellum/target/release/",
    "target/debug/",
    "target/release/",
};

// Relative to the launcher folder.
constexpr std::array<std::string_view, 4> kLauncherPlaces = {"", "bin/", "resources/bin/",
                                                             "../Resources/bin/"};

bool is_program_file(const fs::path& path) {
  std::error_code failure;
  return fs::is_regular_file(path, failure);
}

std::optional<fs::path> find_program(const AppConfig& config, std::string_view base_name) {
  const std::string file_name = platform::program_file_name(base_name);
  for (const fs::path& candidate : program_candidates(file_name, launcher_install_dir(config))) {
    if (is_program_file(candidate)) return candidate;
  }
  return std::nullopt;
}

Error system_error(const std::error_code& failure) {
  return Error::from_os(failure.message(), failure.value());
}

}  // namespace

std::vector<fs::path> program_candidates(std::string_view file_name,
                                         const std::optional<fs::path>& launcher_folder) {
  // The order is the order of preference, so a development build takes a program from the working
  // tree before one beside the launcher. In other builds an unknown launcher folder leaves the
  // list empty, and the search then finds nothing.
  std::vector<fs::path> candidates;
  if (LK_DEVELOPMENT_BUILD) {
    for (std::string_view place : kWorkingTreePlaces)
      candidates.push_back(text::utf8_to_path(std::string(place) + std::string(file_name)));
  }
  if (launcher_folder) {
    // For a launcher in "/opt/lk" the first two candidates lie in "/opt/lk" and "/opt/lk/bin". The
    // last place leaves the folder for a sibling, which fits the layout of a macOS application
    // bundle.
    for (std::string_view place : kLauncherPlaces) {
      candidates.push_back(*launcher_folder /
                           text::utf8_to_path(std::string(place) + std::string(file_name)));
    }
  }
  return candidates;
}

std::optional<fs::path> launcher_install_dir(const AppConfig& config) {
  // A configured folder takes precedence over the folder of the running program.
  if (config.launcher_dir) return *config.launcher_dir;
  Result<fs::path> folder = platform::current_program_folder();
  // An empty path counts as unknown, because joining a place to it would make a candidate relative
  // to the working folder.
  if (!folder || folder->empty()) return std::nullopt;
  return *folder;
}

std::optional<fs::path> find_uninstaller_program(const AppConfig& config) {
  return find_program(config, "purgewell");
}

std::optional<fs::path> find_updater_program(const AppConfig& config) {
  return find_program(config, "selfrenew");
}

std::optional<fs::path> find_launcher_uninstaller(const AppConfig& config) {
  const std::optional<fs::path> folder = launcher_install_dir(config);
  if (!folder) return std::nullopt;
  // Looks only in the launcher folder itself and for the deployed name, not for the source program
  // that find_uninstaller_program() searches for.
  fs::path uninstaller = *folder / deployed_uninstaller_name();
  if (!is_program_file(uninstaller)) return std::nullopt;
  return uninstaller;
}

std::string deployed_uninstaller_name() {
  return platform::program_file_name("uninstall");
}

Result<void> deploy_uninstaller(const AppConfig& config, std::string_view install_folder) {
  // The source is looked up before anything is created, so a missing program leaves the game
  // folder untouched.
  const std::optional<fs::path> program = find_uninstaller_program(config);
  if (!program) return Error(platform::program_file_name("purgewell") + " not found");
  const fs::path folder = text::utf8_to_path(install_folder);
  const fs::path target = folder / deployed_uninstaller_name();
  std::error_code failure;
  fs::create_directories(folder, failure);
  if (failure) return system_error(failure);
  // Copied beside the target and renamed over it: a crash never leaves half
  // a program, and a link at the target's place is replaced, not written
  // through.
  const fs::path staging = folder / (".lk-" + deployed_uninstaller_name() + ".partial");
  // Clears what an interrupted run may have left, since copy_file() refuses an existing target by
  // default. Removing a file that is not there sets no error. Each following step runs only while
  // `failure` is clear, so the first error is the one reported.
  fs::remove(staging, failure);
  if (!failure) fs::copy_file(*program, staging, failure);
  if (!failure) fs::rename(staging, target, failure);
  if (failure) {
    // The clean-up has its own error code, so it cannot overwrite the failure that is returned
    // below.
    std::error_code ignored;
    fs::remove(staging, ignored);
    return Error("failed to copy uninstaller from " + text::path_to_utf8(*program) + " to " +
                     text::path_to_utf8(target),
                 system_error(failure));
  }
  return ok();
}

}  // namespace lk
