/*
 * Builds ordered lists of candidate paths for the bridge program and the SDK library and returns
 * the first that is a regular file. file_search settles once where to look, and both lookups take
 * that result, so they follow the same rules.
 */
#include "auth/bridge/bridge_files.h"

#include <array>
#include <string>
#include <string_view>
#include <system_error>

#include "auth/bridge/sdk_build_settings.h"
#include "platform/known_folders.h"
#include "platform/program_files.h"
#include "text/path_text.h"

namespace lk::bridge {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLibraryName = "VantorSDK.dll";

// The array entries are put before the file name as plain text, so each must end in a slash or be
// empty for the folder itself. development_path is a complete file path and gets no name added.
struct Places {
  std::array<std::string_view, 3> working_tree;
  std::string_view development_path;
  std::array<std::string_view, 4> beside_launcher;
};

constexpr Places kBridgePlaces = {{"bin/", "resources/bin/", "src-vellum/bin/"},
                                  sdk_build::kDevelopmentBridgePath,
                                  {"", "bin/", "resources/bin/", "../Resources/bin/"}};
constexpr Places kLibraryPlaces = {{"dlls/", "resources/dlls/", "../VantorL/dlls/"},
                                   sdk_build::kDevelopmentLibraryPath,
                                   {"", "dlls/", "resources/dlls/", "../Resources/dlls/"}};

std::vector<fs::path> candidates(const Places& places, const std::string& file_name,
                                 const FileSearch& search) {
  // The order of insertion is the priority. For the library and the launcher folder /opt/app,
  // /opt/app/VantorSDK.dll comes before /opt/app/dlls/VantorSDK.dll.
  std::vector<fs::path> found;
  if (search.development) {
    for (std::string_view place : places.working_tree)
      found.push_back(text::utf8_to_path(std::string(place) + file_name));
    // An empty path means that none is set.
    if (!places.development_path.empty()) found.push_back(text::utf8_to_path(places.development_path));
  }
  if (search.launcher_folder) {
    for (std::string_view place : places.beside_launcher)
      found.push_back(*search.launcher_folder / text::utf8_to_path(std::string(place) + file_name));
  }
  return found;
}

std::optional<fs::path> first_regular_file(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    // With the error code overload, a candidate that cannot be examined counts as absent and the
    // search goes on instead of throwing.
    std::error_code failure;
    if (fs::is_regular_file(path, failure)) return path;
  }
  return std::nullopt;
}

}  // namespace

FileSearch file_search(const AppConfig& config) {
  FileSearch search;
  search.development = LK_DEVELOPMENT_BUILD != 0;
  // A configured folder replaces the program's own folder entirely; there is no second try when it
  // lacks the files.
  if (config.launcher_dir) {
    search.launcher_folder = *config.launcher_dir;
  } else if (Result<fs::path> folder = platform::current_program_folder(); folder && !folder->empty()) {
    search.launcher_folder = *folder;
  }
  // Without a folder and outside development builds both candidate lists are empty, so nothing is
  // found.
  return search;
}

std::vector<fs::path> bridge_program_candidates(const FileSearch& search) {
  return candidates(kBridgePlaces, platform::program_file_name("vantorsdk-bridge"), search);
}

std::vector<fs::path> sdk_library_candidates(const FileSearch& search) {
  return candidates(kLibraryPlaces, std::string(kLibraryName), search);
}

std::optional<fs::path> find_bridge_program(const FileSearch& search) {
  return first_regular_file(bridge_program_candidates(search));
}

std::optional<fs::path> find_sdk_dll(const FileSearch& search) {
  return first_regular_file(sdk_library_candidates(search));
}

}  // namespace lk::bridge
