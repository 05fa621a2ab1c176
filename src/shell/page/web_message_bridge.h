#pragma once

#include <string>
#include <string_view>

namespace lk::shell::page {

// The bridge (bridge_script.h) over WebView2's web messages,
// window.chrome.webview, for pages of `origin` ("https://lklauncher.example/")
// only. Every message to the host carries an `id`; the host's answer
// {kind: "answer", id, ok, json | error} settles the call of that id, and
// events come as {kind: "event", event, payload (JSON text)}. Dropped files
// never reach the page.
std::string web_message_bridge_script(std::string_view origin);

}  // namespace lk::shell::page
