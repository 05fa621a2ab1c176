// The scripted launcher backend: defines window.lk before the page's scripts
// run, answering commands from a scenario and recording every call. Tests
// drive it through window.__lk (emit events, change or release answers).
// Playwright serialises the function into the page, so it must not use
// anything from this module's scope.
export function installScriptedBackend(scenario) {
  const state = {
    calls: [],
    opened: [],
    listeners: {},
    held: {},
    violations: [],
    answers: Object.assign({}, scenario.answers),
  };
  const clone = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

  function answer(command, args) {
    let entry = state.answers[command];
    if (Array.isArray(entry)) entry = entry.length > 1 ? entry.shift() : entry[0];
    if (!entry) return Promise.reject(`unscripted command ${command}`);
    if ("hold" in entry) {
      return new Promise((resolve, reject) => {
        (state.held[command] = state.held[command] || []).push({ resolve, reject });
      });
    }
    if ("reject" in entry) return Promise.reject(entry.reject);
    return Promise.resolve(clone(entry.value));
  }

  window.lk = {
    invoke(command, args) {
      state.calls.push({ command, args: clone(args ?? {}) });
      return answer(command, args);
    },
    listen(event, handler) {
      const handlers = (state.listeners[event] = state.listeners[event] || []);
      handlers.push(handler);
      return () => {
        const index = handlers.indexOf(handler);
        if (index >= 0) handlers.splice(index, 1);
      };
    },
    open(url) {
      state.opened.push(url);
      return Promise.resolve(null);
    },
  };

  window.__lk = {
    state,
    emit(event, payload) {
      for (const handler of [...(state.listeners[event] || [])]) handler(clone(payload));
      return (state.listeners[event] || []).length;
    },
    release(command, outcome) {
      const waiter = (state.held[command] || []).shift();
      if (!waiter) return false;
      if ("reject" in outcome) waiter.reject(outcome.reject);
      else waiter.resolve(clone(outcome.value));
      return true;
    },
    setAnswer(command, entry) {
      state.answers[command] = entry;
    },
  };

  document.addEventListener("securitypolicyviolation", (event) => {
    state.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
}
