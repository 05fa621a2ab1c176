// Moving the uninstaller out of the folder it removes. The first instance,
// started from inside the game folder, copies its own program into a fresh
// folder that it creates in the temp folder for this run (a new, randomly
// named one, so nothing else can have put a file there), starts the copy
// and ends; the copy waits until the first instance has ended (at most 30
// seconds), so that the first instance's own file no longer holds the
// folder, and does the rest. The copy and its folder stay after the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "uninstaller/uninstall_options.h"

namespace lk::uninstaller {

inline constexpr std::chrono::seconds kFirstInstanceWait{30};

// Copies the running program into a fresh folder "lklauncher-purgewell-" and
// random characters in the temp folder, open to this user only, and starts the copy
// with temp_copy_arguments(); on success the process ends with exit code 0
// and this does not return. Otherwise the error's text.
std::string relaunch_from_temp(const UninstallOptions& options);

// Waits while the process lives, at most `limit`.
void wait_for_first_instance(std::uint32_t id, std::chrono::milliseconds limit);

}  // namespace lk::uninstaller
