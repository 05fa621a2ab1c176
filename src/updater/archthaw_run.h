// archthaw from its command line to its result: wait for a process to end,
// then unpack an archive straight over a folder, each file replaced in one
// step. Every entry's name and CRC-32 are checked, and no folder on the way
// may be a link, before the first file is replaced, so a damaged or hostile
// archive or target changes nothing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/clock.h"

namespace lk::updater {

// "--zip", "--target" and "--pid"; fails with the text the box shows.
Result<void> run_archthaw(const std::vector<std::string>& arguments, platform::Clock& clock);

// Unpacks every entry below `target`.
Result<void> extract_in_place(const std::filesystem::path& archive, const std::filesystem::path& target);

// The sibling an entry is written to before it replaces its file: hidden,
// short whatever the file's name (".{suffix}.lklauncher-update-tmp"), and
// created exclusively, so no real file is ever reused.
std::string in_place_temporary_name(std::string_view suffix);

// True for the names of those siblings (and for the longer form of earlier
// versions, ".{file name}.{suffix}.lklauncher-update-tmp"), which a run
// removes from the folders it writes to before it begins.
bool is_in_place_temporary_name(std::string_view name);

// The PowerShell script of the failure box: the message as base64 that the
// script decodes (platform/powershell_text.h), caption "LKLauncher Updater",
// OK, error icon.
std::string unzip_error_box_script(std::string_view message);

}  // namespace lk::updater
