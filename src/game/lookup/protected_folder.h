// Folders that no uninstall may remove, whatever they hold: a relative path,
// a drive root or share root, the user's profile, another known folder or
// one of their parents. Shared by the launcher's own uninstall and the
// game's uninstaller, so both refuse the same folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lk {

// Why the folder must stay on disk, or none when it is not protected.
std::optional<std::string> reason_to_protect_folder(const std::filesystem::path& folder);

// True when `inner` is `outer` or lies below it, component by component as
// written (a drive letter in any letter case; the empty last component of a
// trailing separator ignored).
bool path_lies_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace lk
