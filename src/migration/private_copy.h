// A copy of a file into a new folder that only this user can change.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "crypto/sha256.h"

namespace lk::migration {

// Creates a folder with a random name in `parent` that only this user can
// write to, creates `file_name` in it (never through an existing entry) as
// a program only this user may change, and copies `source` into it in
// reads of at most 65,536 bytes, feeding each to `hash` when there is one.
// Answers the copy's
// path; on failure the new folder is removed and the system's text given.
Result<std::filesystem::path> copy_into_private_folder(const std::filesystem::path& source,
                                                       const std::filesystem::path& parent,
                                                       std::string_view file_name, crypto::Sha256* hash);

}  // namespace lk::migration
