/*
 * Builds the page's bridge script around a send function whose handler name must equal
 * k_bridge_handler.
 */
#include "shell/gtk/bridge_script.h"

#include "shell/page/bridge_script.h"

namespace lk::shell::gtk {

std::string bridge_script() {
  return page::bridge_script(R"js(
  const handler = window.webkit.messageHandlers.lk;
  const send = (message) => handler.postMessage(message);
)js");
}

}  // namespace lk::shell::gtk
