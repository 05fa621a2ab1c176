// The file list's paths as paths inside the game folder and as addresses on
// the content delivery network. A listed path comes from the network, so it
// is checked before it names anything: one plain relative path whose
// components are safe on every system ("\" and "/" both separate them).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk {

// The components of a listed file path, or the entry-name check's error. A
// path naming a folder (a trailing separator) is refused too.
Result<std::vector<std::string>> listed_path_components(std::string_view listed_path);

// The file's place below the game folder.
std::filesystem::path listed_file_target(const std::filesystem::path& game_folder,
                                         const std::vector<std::string>& components);

// "{version_address}/{c1}/{c2}...", each component percent-encoded as one
// segment, so a listed path can neither change the host nor climb out of
// the version's folder.
std::string listed_file_address(std::string_view version_address, const std::vector<std::string>& components);

// The listed path with every "\" turned into "/", the form the local scan
// gives its paths.
std::string forward_slashed(std::string_view path);

}  // namespace lk
