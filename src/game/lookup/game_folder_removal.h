// Removes the game's entries in a game folder, so that a removal
// that stops part-way leaves a folder that is still known as the game's, for
// a retry to finish.
//
// The folder is opened once without following a link, and every entry is
// reached from it through the platform's tree removal: links go as links,
// and a mount point (the folder's own entries included) stays with what it
// holds. The entries go in three rounds: first every entry but the game's
// marks (is_game_folder_mark) and `kept_to_the_end`, then the marks, then
// `kept_to_the_end` (the deployed uninstaller, which the system's list of
// programs starts to try again). A round goes on past a failure; a later
// round runs only when every earlier one removed all it was given, so the
// marks and the uninstaller stay while anything else does.
#pragma once

#include <filesystem>
#include <span>

#include "base/result.h"

namespace lk {

// Removes the entries of `folder` that `entries` names, relative to it (a
// folder entry whole; a name of several steps reached only through folders
// of its own, never a link or a mount point), then `kept_to_the_end` (a
// relative name too, or empty), then `folder` itself when
// `remove_folder_when_empty` and it is empty by then. A folder that is a link
// or a mount point is refused with an error naming it; a missing folder or
// entry is no failure; an absolute name or one with ".." is skipped and
// reported. The error names the first failure: "failed to remove <path>:
// <system error>".
Result<void> remove_game_entries(const std::filesystem::path& folder,
                                 std::span<const std::filesystem::path> entries,
                                 const std::filesystem::path& kept_to_the_end, bool remove_folder_when_empty);

}  // namespace lk
