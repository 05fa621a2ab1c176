// A text file of lines that several processes append to, each line numbered
// by the lines written before it (development builds only: the scripted
// boxes' log).
#pragma once

#if LK_DEVELOPMENT_BUILD

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace lk::platform {

// Appends `line` and a line feed to the file (created when missing) while
// holding an exclusive lock on it, and gives the number of lines it held
// before. Two processes appending at once get different numbers.
Result<std::size_t> append_numbered_line(const std::filesystem::path& file, std::string_view line);

}  // namespace lk::platform

#endif
