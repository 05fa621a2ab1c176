#pragma once

#include <string>

namespace lk::context {

enum class BuildKind { Installed, Development };

// The Content-Security-Policy sent with every HTML document of the page:
// scripts, styles, fonts and connections from the app only (no inline or
// remote script), images also from https: and data: — and, in development
// builds, from a server on the loopback address. No frames, no plugins.
std::string content_security_policy(BuildKind build);

// The policy of this build.
std::string page_content_security_policy();

}  // namespace lk::context
