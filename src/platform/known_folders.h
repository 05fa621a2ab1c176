// The folders that the system names: the user's profile, roaming application
// data, temp, the running program's own path and the current folder.
//
// On Linux: roaming application data is $XDG_DATA_HOME (default
// ~/.local/share), the profile is $HOME, temp is $TMPDIR (default /tmp), and
// folders that Windows names below the profile keep those names below $HOME
// (LocalLow is ~/AppData/LocalLow).
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace lk::platform {

enum class KnownFolder {
  Profile,         // the user's home folder
  RoamingAppData,  // per-user application data that roams with the profile
  LocalAppData,    // per-user application data kept on this machine
  LocalLow,        // low-integrity application data (where Unity keeps game data)
};

// The folder, which need not exist. Fails when the system gives none.
Result<std::filesystem::path> known_folder(KnownFolder folder);

#if LK_DEVELOPMENT_BUILD
// Windows takes these folders from the system, whatever the environment
// says; there a test's home (and the programs it starts) names each one in
// this variable instead. Linux reads HOME and the XDG variables anyway.
constexpr std::string_view known_folder_variable_for_testing(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Profile:
      return "LK_PROFILE_FOR_TESTING";
    case KnownFolder::RoamingAppData:
      return "LK_ROAMING_APP_DATA_FOR_TESTING";
    case KnownFolder::LocalAppData:
      return "LK_LOCAL_APP_DATA_FOR_TESTING";
    case KnownFolder::LocalLow:
      return "LK_LOCAL_LOW_FOR_TESTING";
  }
  return "";
}
#endif

// The temp folder; always gives one.
std::filesystem::path temp_folder();

// The full path of the running program's file.
Result<std::filesystem::path> current_program_path();

// The folder holding the running program's file.
Result<std::filesystem::path> current_program_folder();

// The current working folder.
Result<std::filesystem::path> current_working_folder();

// The path itself when absolute, else below the current working folder.
Result<std::filesystem::path> absolute_from_current_folder(const std::filesystem::path& path);

// The folder that stands for the system drive when the SystemDrive variable
// does not name one, as text ending in a separator: on Windows the prefix of
// the current folder with a backslash ("C:\\", "\\\\server\\share\\" on a
// network share, "\\" without a prefix); on Linux the user's home folder
// ("/home/ana/"), the folder below which a user may install.
Result<std::string> default_system_drive();

}  // namespace lk::platform
