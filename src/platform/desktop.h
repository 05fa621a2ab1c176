// Handing a folder or a web address to the desktop: the file manager and
// the browser (Explorer and the default browser on Windows, xdg-open on
// Linux). The opener is started detached; only its start is reported.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace lk::platform {

// Shows the folder in the file manager.
Result<void> open_folder(const std::filesystem::path& folder);

// True for an absolute "http://" or "https://" address with a host and no
// blanks or control characters; the only addresses open_web_address() takes.
bool is_openable_web_address(std::string_view address);

// Opens the address in the browser; anything else than http and https (a
// file, a script, another program's scheme) is refused.
Result<void> open_web_address(std::string_view address);

}  // namespace lk::platform
