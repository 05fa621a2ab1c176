/*
 * Supplies the WebView2 transport that bridge_script() embeds: each send takes the next id and
 * parks its resolver in a map until the answer with that id arrives.
 */
#include "shell/page/web_message_bridge.h"

#include "shell/page/bridge_script.h"

namespace lk::shell::page {

std::string web_message_bridge_script(std::string_view origin) {
  std::string transport = R"js(
  const webview = window.chrome && window.chrome.webview;
  if (!webview || location.origin + "/" !== ")js";
  // The origin lands inside a JavaScript string literal as it is, so it must hold no quote or
  // backslash. It ends in a slash, which location.origin lacks, hence the "/" added in the
  // comparison.
  transport += origin;
  transport += R"js(") return;
  const waiting = new Map();
  let last_id = 0;
  webview.addEventListener("message", (event) => {
    const message = event.data;
    if (!message || typeof message !== "object") return;
    if (message.kind === "event") {
      emit(String(message.event), String(message.payload));
    } else if (message.kind === "answer" && waiting.has(message.id)) {
      const settle = waiting.get(message.id);
      waiting.delete(message.id);
      settle(message);
    }
  });
  const send = (message) =>
    new Promise((settle) => {
      last_id += 1;
      waiting.set(last_id, settle);
      webview.postMessage(Object.assign({}, message, { id: last_id }));
    });
  window.addEventListener(
    "drop",
    (event) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    },
    true);
)js";
  return bridge_script(transport);
}

}  // namespace lk::shell::page
