// The folder the older launcher was installed in: the folder of the running
// program, resolved to its final form.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lk::migration {

// The ordinary form of a resolved Windows path: "\\?\UNC\server\share" becomes
// "\\server\share" and "\\?\C:\x" becomes "C:\x"; any other text is kept.
std::string without_extended_length_prefix(std::string_view path);

// The program's parent folder with links and junctions followed, in the
// ordinary form above. Fails with "failed to resolve install directory"
// when the path has no parent, and with the system's text when the folder
// cannot be resolved.
Result<std::filesystem::path> resolve_install_folder(const std::filesystem::path& program_path);

}  // namespace lk::migration
