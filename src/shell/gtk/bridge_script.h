#pragma once

#include <string>
#include <string_view>

namespace lk::shell::gtk {

// The name of the script message handler the bridge posts to.
inline constexpr std::string_view k_bridge_handler = "lk";

// The bridge (shell/page/bridge_script.h) over WebKit's script message
// handler "lk", whose reply is the host's answer.
std::string bridge_script();

}  // namespace lk::shell::gtk
