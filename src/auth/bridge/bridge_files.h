// Where the login SDK's two outside files are looked for: the bridge program
// ("vantorsdk-bridge" with the system's program suffix) and the SDK library
// "VantorSDK.dll".
//
// An installed launcher looks only beside itself (its folder, "bin/" or
// "dlls/", "resources/...", "../Resources/..."), so a file dropped into the
// user's working folder can never receive the user's password. Development
// builds first try the working tree's relative places and the fixed
// development paths of the build settings. A candidate counts only when it
// is a regular file.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "config/app_config.h"

namespace lk::bridge {

struct FileSearch {
  // The launcher's folder; none when it cannot be determined.
  std::optional<std::filesystem::path> launcher_folder;
  // Whether the development places are tried first.
  bool development = false;
};

// The search of this build: the configured launcher folder (or the running
// program's own), and the development places in development builds.
FileSearch file_search(const AppConfig& config);

std::vector<std::filesystem::path> bridge_program_candidates(const FileSearch& search);
std::vector<std::filesystem::path> sdk_library_candidates(const FileSearch& search);

// The first candidate that is a regular file, as built (not made absolute).
std::optional<std::filesystem::path> find_bridge_program(const FileSearch& search);
std::optional<std::filesystem::path> find_sdk_dll(const FileSearch& search);

}  // namespace lk::bridge
