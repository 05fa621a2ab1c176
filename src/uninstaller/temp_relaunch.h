// Moving the uninstaller out of the folder it removes. The first instance,
// started from inside the game folder, copies its own program into the one
// folder "lklauncher-purgewell" of the temp folder, made anew for this run
// (what was there removed first, the folder then created exclusively, so
// nothing else can have put a file there), starts the copy and ends; the
// copy waits until the first instance has ended (at most 30 seconds), so
// that the first instance's own file no longer holds the folder, and does
// the rest. The copy and its folder stay after the run, until the next.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "uninstaller/uninstall_options.h"

namespace lk::uninstaller {

inline constexpr std::chrono::seconds kFirstInstanceWait{30};

inline constexpr std::string_view kTempCopyFolderName = "lklauncher-purgewell";

// Copies the running program as "uninstall" ("uninstall.exe" on Windows)
// into that folder, open to this user only, and starts the copy
// with temp_copy_arguments(); on success the process ends with exit code 0
// and this does not return. Otherwise the error's text.
std::string relaunch_from_temp(const UninstallOptions& options);

// Waits while the process lives, at most `limit`.
void wait_for_first_instance(std::uint32_t id, std::chrono::milliseconds limit);

}  // namespace lk::uninstaller
