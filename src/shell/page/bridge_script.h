// The script both desktop hosts inject at document start into the app page's
// main frame: it defines window.lk (see shell/host.h), the entry point for
// events and the drag region.
#pragma once

#include <string>
#include <string_view>

namespace lk::shell::page {

// `transport` is the host's own part, JavaScript that runs first inside the
// script's function. It defines `send(message)`, which posts a message to the
// host and answers a Promise of the host's answer, and it may deliver events
// by calling `emit(event, payload_json_text)`. It may `return` to leave the
// page without a bridge.
//
// The messages: {kind: "invoke", cmd, args (JSON text)}, {kind: "open", url},
// {kind: "drag"}. The host answers every one with {ok: true, json (the
// answer's JSON text)} or {ok: false, error}; the promise of window.lk
// rejects with the plain error text.
std::string bridge_script(std::string_view transport);

}  // namespace lk::shell::page
