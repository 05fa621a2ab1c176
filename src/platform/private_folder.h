// A folder that only this run of this program uses: created new under a
// random name (never an existing folder, never through a link), readable and
// writable by the owner alone, so no other program of the user can put or
// swap a file in it.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace lk::platform {

// Creates `parent`/`prefix` followed by random characters and answers its
// path. Fails with the system's text when `parent` is missing or the folder
// cannot be made.
Result<std::filesystem::path> create_private_folder(const std::filesystem::path& parent,
                                                    std::string_view prefix);

}  // namespace lk::platform
