// Whether the program to restart lies inside the install folder, judged on
// the path texts alone, by the Windows rules on every system: "\" and "/"
// both separate, repeated separators and "." components are ignored, the
// drive letter compares in any case and every other component exactly.
// Links, short names and ".." are not resolved, so a restart path with a
// ".." component anywhere is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lk::updater {

inline constexpr std::string_view kRestartOutsideMessage =
    "restart executable must be inside target directory";

// The components of `restart` below `target` (at least one), or nullopt
// when it is not inside.
std::optional<std::vector<std::string>> restart_below_target(std::string_view target,
                                                             std::string_view restart);

}  // namespace lk::updater
