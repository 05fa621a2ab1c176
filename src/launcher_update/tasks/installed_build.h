// Whether the running launcher is an installed build: a program run from a
// build tree's target/debug or target/release folder is a development build,
// which never looks for a launcher update.
#pragma once

#include <string_view>

namespace lk {

// False when the path of the running program cannot be found or its text
// (invalid UTF-8 replaced, ASCII letters lower-cased) contains
// "\target\debug\", "/target/debug/", "\target\release\" or
// "/target/release/"; true otherwise.
bool is_installed_build();

// The same rule on a path's text.
bool is_installed_build_path(std::string_view program_path);

}  // namespace lk
