// The page's request to open a link in the browser, as both desktop hosts
// take it from the bridge.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/host.h"

namespace lk::shell::page {

// Opens `url` through the host when the opener service allows it for the
// main window; answers the bridge's "null" or the refusal.
Result<std::string> open_link_for_page(Host& host, std::string_view url);

}  // namespace lk::shell::page
