// The launcher's own version, a build setting (the CMake cache variable
// LK_LAUNCHER_VERSION). It is the version the launcher reports and compares
// with the offered one, unless APP_VERSION names another at start.
#pragma once

#include <string_view>

namespace lk {

std::string_view compiled_launcher_version();

}  // namespace lk
