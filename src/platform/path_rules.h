// How the system compares the texts of paths: Windows takes names without
// regard to letter case, Linux byte for byte.
#pragma once

#include <string_view>

namespace lk::platform {

#ifdef _WIN32
inline constexpr bool kPathsIgnoreLetterCase = true;
#else
inline constexpr bool kPathsIgnoreLetterCase = false;
#endif

// True when the two texts are the same path by the system's rule for letter
// case (the letters A to Z taken as a to z on Windows). Nothing else is
// normalised: another separator or a trailing one makes another text.
bool same_path_text(std::string_view a, std::string_view b);

}  // namespace lk::platform
