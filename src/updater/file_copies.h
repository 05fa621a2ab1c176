// Durable file copies for the updaters: every file is written whole into a
// new file (created exclusively, never through a link), flushed to the disk,
// and only then put in place by a rename, which replaces an existing file in
// one step (MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "base/result.h"

namespace lk::updater {

// The system's text of a failed file operation: "<message> (os error N)".
std::string io_error_text(const std::error_code& failure);
Error io_error(const std::error_code& failure);

enum class Flush { now, later };

// Copies the file at `source` (links followed) into a new file at
// `destination`, which must not exist, and flushes it unless the caller
// flushes the whole file system later. The copy is executable when the
// source is executable by its owner.
Result<void> copy_into_new_file(const std::filesystem::path& source, const std::filesystem::path& destination,
                                Flush flush = Flush::now);

// A new random name for a sibling written before a rename: short, so that
// it fits beside any name the entry checks accept.
std::string short_temporary_name();

// True when both files can be read and hold the same bytes.
bool same_content(const std::filesystem::path& first, const std::filesystem::path& second);

// Puts a copy of `source` at `target` through the sibling file
// `temporary_name` (removed first when a crash left it behind): the target
// holds either its old content or the whole new one at every moment. The
// temporary file is gone afterwards whatever the outcome.
// `before_rename` runs once the new content is flushed (the crash-safety
// test hook).
Result<void> replace_with_copy(const std::filesystem::path& source, const std::filesystem::path& target,
                               const std::string& temporary_name,
                               const std::function<void()>& before_rename = {});

// Removes a file or a link (never what it points to); a missing path is fine,
// a path that cannot be looked at is the system's error.
Result<void> remove_file_if_present(const std::filesystem::path& path);

}  // namespace lk::updater
