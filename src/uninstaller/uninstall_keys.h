// The game's entries in the Windows list of installed programs that the
// uninstaller removes. An entry goes only when its InstallLocation names the
// folder being removed, so another installation's entry stays.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk::uninstaller {

// The edition from "APP_MODE", exactly as set; "review" when it is unset or
// not valid Unicode. (The uninstaller's default, unlike the launcher's.)
std::string uninstaller_edition();

// The plain key, then, unless the edition is exactly "live", the key with
// "_" and the edition appended (also for an empty edition).
std::vector<std::string> uninstall_keys_for_edition(std::string_view edition);

// Deletes each of those keys whose InstallLocation names `install_dir`;
// every failure is ignored.
void delete_uninstall_keys(std::string_view edition, std::string_view install_dir);

}  // namespace lk::uninstaller
