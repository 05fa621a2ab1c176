/*
 * Builds the page's side of the bridge as one JavaScript function: a fixed opening, the host's
 * transport text, and a fixed ending. The opening leaves early in subframes or when window.lk
 * exists, and defines emit before the transport that may call it. The ending needs the transport's
 * send: invoke and open pass through call, which unwraps the host's answer or rejects with text,
 * while a drag ignores its outcome. Events travel the other way, from emit to the callbacks
 * registered under their name.
 */
#include "shell/page/bridge_script.h"

namespace lk::shell::page {

std::string bridge_script(std::string_view transport) {
  // emit walks a copy of the set, so a callback may add or remove listeners during delivery, and
  // one that throws does not keep the event from the rest.
  std::string script = R"js((() => {
  if (window.top !== window || window.lk) return;
  const listeners = new Map();

  const emit = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    const value = JSON.parse(payload);
    for (const entry of [...set]) {
      try {
        entry.callback(value);
      } catch (error) {
        console.error(error);
      }
    }
  };
)js";
  // The transport shares one function scope with both literals, so its send is visible below, and
  // a return in it ends the script before window.lk is defined.
  script += transport;
  script += R"js(
  const call = (message) =>
    send(message).then(
      (answer) => {
        if (!answer || answer.ok !== true) {
          throw String(answer && answer.error !== undefined ? answer.error : "no answer");
        }
        try {
          return JSON.parse(answer.json);
        } catch (error) {
          throw "the command's answer is not JSON";
        }
      },
      (error) => {
        throw String(error && error.message !== undefined ? error.message : error);
      });

  const lk = Object.freeze({
    invoke(cmd, args) {
      let text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (error) {
        return Promise.reject(String(error && error.message));
      }
      if (text === undefined) return Promise.reject("arguments are not JSON");
      return call({ kind: "invoke", cmd: String(cmd), args: text });
    },
    listen(event, callback) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = { callback };
      listeners.get(name).add(entry);
      return () => {
        const set = listeners.get(name);
        if (set) set.delete(entry);
      };
    },
    open(url) {
      const text = String(url);
      if (!/^https?:\/\//i.test(text)) return Promise.reject("only http and https addresses can be opened");
      return call({ kind: "open", url: text });
    },
  });

  Object.defineProperty(window, "lk", { value: lk, writable: false, configurable: false });
  Object.defineProperty(window, "__lkEmit", { value: emit, writable: false, configurable: false });

  window.addEventListener(
    "mousedown",
    (event) => {
      // Only the user's own single left-button press; a script cannot move the window.
      if (!event.isTrusted || event.button !== 0 || event.detail !== 1) return;
      const target = event.target instanceof Element ? event.target : null;
      if (!target || !target.closest(".titlebar-drag, .header1") || target.closest(".titlebar-no-drag")) return;
      send({ kind: "drag" }).catch(() => {});
    },
    true);
})();
)js";
  return script;
}

}  // namespace lk::shell::page
