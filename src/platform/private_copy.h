// A copy of a file into a new folder that only this user can change: the
// folder gets a random name and is created exclusively, so no other
// program of the user can put or swap a file there before the copy is
// used (started with more rights, or checked and then started).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "base/result.h"

namespace lk::platform {

// Receives each piece of the source as it is copied.
using CopyPieceSink = std::function<void(std::span<const std::uint8_t> piece)>;

// Creates a folder named `folder_prefix` and random characters in `parent`
// that only this user can write to, creates `file_name` in it (never
// through an existing entry) as a program only this user may change, and
// copies `source` into it in reads of at most 65,536 bytes, handing each to
// `on_piece` when there is one. Answers the copy's path; on failure the new
// folder is removed and the system's text given.
Result<std::filesystem::path> copy_into_private_folder(const std::filesystem::path& source,
                                                       const std::filesystem::path& parent,
                                                       std::string_view folder_prefix,
                                                       std::string_view file_name,
                                                       const CopyPieceSink& on_piece = {});

// The same copy into the one fixed `folder`, replaced at each call: what is
// there is removed (clear_fixed_folder), and the folder made anew, exclusively, so that an entry another
// program puts there in between makes this fail rather than be used.
// Answers the copy's path; on failure the new folder is removed and the
// system's text given.
Result<std::filesystem::path> copy_into_fixed_private_folder(const std::filesystem::path& source,
                                                             const std::filesystem::path& folder,
                                                             std::string_view file_name);

// Removes what is at `folder`: a link, junction or other reparse point as
// itself alone (never handed to the tree removal, so what it points to is
// not even listed; where the system cannot remove it so, this fails), a
// real folder whole through the tree removal, a file as a file. Nothing
// there is nothing to do.
Result<void> clear_fixed_folder(const std::filesystem::path& folder);

// Removes `file` when it is the copy in one of those folders (directly in
// `parent`, named `folder_prefix` and six random characters, no link), and
// then the folder when nothing else is in it; any other path is left alone.
// Every failure is ignored: Windows keeps the file of a program that runs.
void remove_private_copy(const std::filesystem::path& file, const std::filesystem::path& parent,
                         std::string_view folder_prefix);

}  // namespace lk::platform
