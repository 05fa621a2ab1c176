#pragma once

#include <string_view>

namespace lk::shell::gtk {

// The name of the script message handler the bridge posts to.
inline constexpr std::string_view k_bridge_handler = "lk";

// The script injected at document start into the app page's main frame: it
// defines window.lk (see shell/host.h), the entry point for events and the
// drag region.
std::string_view bridge_script();

}  // namespace lk::shell::gtk
