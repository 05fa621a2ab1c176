// The one check every extraction applies to an entry name before it turns
// it into a path, the same on every system.
//
// "\" and "/" both separate components (a name made on Windows may use
// either). Empty and "." components collapse. A name is refused when it is
// empty, absolute (a leading separator, which also covers UNC names), holds
// ":" anywhere (drive letters, alternate streams), holds a NUL or another
// control character, is not valid UTF-8, has a ".." component, has a
// component ending in a dot or a space (Windows would silently drop them), or
// names a Windows device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$,
// CONOUT$, with or without an extension).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::archive {

// An entry name as error texts show it: control characters (a NUL among
// them) as "\xNN", everything else as it is.
std::string printable_entry_name(std::string_view name);

// The safe components of `name`, in order, or "unsafe entry name: <why> (<name>)".
Result<std::vector<std::string>> safe_entry_components(std::string_view name);

// The components joined below `root`.
std::filesystem::path path_below(const std::filesystem::path& root,
                                 const std::vector<std::string>& components);

// True when the name ends with a separator ("/" or "\"): the entry is a folder.
bool names_folder(std::string_view name);

}  // namespace lk::archive
