#pragma once

#include "shell/gtk/host_state.h"

namespace lk::shell::gtk {

// The web view of the window "main": serves the asset set under the app
// origin with the page's Content-Security-Policy, injects the bridge, and
// refuses navigation away from the origin, new windows, file drops and the
// context menu. Loads the start page.
WebKitWebView* create_page_view(GtkHost::Impl& host);

// Calls the page's listeners of `event` with `payload_json`.
void send_event(WebKitWebView* view, std::string_view event, std::string_view payload_json);

}  // namespace lk::shell::gtk
