// What makes a temp folder the user's home for one test, on both systems.
//
// On Linux HOME and XDG_DATA_HOME lead the known folders (and the registry
// emulation, which keeps its store below XDG_DATA_HOME) into the folder; on
// Windows the known folders come from the system, and development builds
// take the LK_..._FOR_TESTING variables first. The registry of the Windows
// test prefix is one for every test: clear_game_registry() deletes the
// game's and the launcher's keys there, so that a test starts without them
// as it does in a fresh home on Linux. The tests that write those keys are
// declared WINDOWS_REGISTRY (lk_test), so that they run one at a time.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/process.h"

namespace lk::test {

// HOME, XDG_DATA_HOME and the known-folder variables: the profile and the
// roaming data are `home`, the local data folders lie in home/AppData.
std::vector<platform::EnvironmentOverride> home_environment(const std::filesystem::path& home);

// Sets home_environment(home) in this process.
void use_as_home(const std::filesystem::path& home);

// On Windows deletes the game's uninstall keys of every mode and the
// maker's keys of the user and the machine (game language, player
// preferences, the older launcher's values); on Linux nothing (each home
// has its own).
void clear_game_registry();

}  // namespace lk::test
