// The web-message bridge (shell/page/web_message_bridge.h) in a page of its
// own: window.chrome.webview, the origin and the elements are stand-ins,
// the script is the one the Windows host injects.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import vm from "node:vm";

const script = execFileSync(process.env.LK_BRIDGE_PRINTER, { encoding: "utf8" });

class Element {
  constructor(classes = [], parent = null) {
    this.classes = new Set(classes);
    this.parent = parent;
  }
  closest(selector) {
    const wanted = selector.split(",").map((part) => part.trim().replace(/^\./, ""));
    for (let element = this; element; element = element.parent) {
      if (wanted.some((name) => element.classes.has(name))) return element;
    }
    return null;
  }
}

// A page of `origin` with the bridge injected, and the host's side of it.
function loadPage(origin = "https://lklauncher.example") {
  const posted = [];
  const messageListeners = [];
  const windowListeners = new Map();
  const window = {
    chrome: {
      webview: {
        postMessage: (message) => posted.push(JSON.parse(JSON.stringify(message))),
        addEventListener: (name, listener) => name === "message" && messageListeners.push(listener),
      },
    },
    addEventListener: (name, listener) => {
      if (!windowListeners.has(name)) windowListeners.set(name, []);
      windowListeners.get(name).push(listener);
    },
  };
  window.top = window;
  vm.runInContext(script, vm.createContext({ window, location: { origin }, Element, console }));
  return {
    lk: window.lk,
    posted,
    windowListeners,
    hostSends: (data) => messageListeners.forEach((listener) => listener({ data })),
    press: (target, { button = 0, detail = 1, isTrusted = true } = {}) =>
      (windowListeners.get("mousedown") ?? []).forEach((listener) => listener({ target, button, detail, isTrusted })),
  };
}

const plain = (value) => JSON.parse(JSON.stringify(value));

test("invoke posts the command with an id and resolves with the parsed answer of that id", async () => {
  const page = loadPage();
  const first = page.lk.invoke("get_config", { language: "ko" });
  const second = page.lk.invoke("get_state");
  assert.deepEqual(page.posted, [
    { kind: "invoke", cmd: "get_config", args: '{"language":"ko"}', id: 1 },
    { kind: "invoke", cmd: "get_state", args: "{}", id: 2 },
  ]);
  page.hostSends({ kind: "answer", id: 2, ok: true, json: '{"state":"ready"}' });
  page.hostSends({ kind: "answer", id: 1, ok: true, json: "[1,null]" });
  assert.deepEqual(plain(await second), { state: "ready" });
  assert.deepEqual(plain(await first), [1, null]);
});

test("a refused command rejects with the plain error text", async () => {
  const page = loadPage();
  const call = page.lk.invoke("install_game", {});
  page.hostSends({ kind: "answer", id: 1, ok: false, error: "another operation is running" });
  await assert.rejects(call, (error) => error === "another operation is running");
  const broken = page.lk.invoke("x");
  page.hostSends({ kind: "answer", id: 2, ok: true, json: "{not json" });
  await assert.rejects(broken, (error) => error === "the command's answer is not JSON");
});

test("events reach their listeners with the parsed payload until they unlisten", () => {
  const page = loadPage();
  const got = [];
  const unlisten = page.lk.listen("operation-state-update", (payload) => got.push(plain(payload)));
  page.hostSends({ kind: "event", event: "operation-state-update", payload: '{"step":1}' });
  page.hostSends({ kind: "event", event: "other", payload: '{"step":9}' });
  unlisten();
  page.hostSends({ kind: "event", event: "operation-state-update", payload: '{"step":2}' });
  assert.deepEqual(got, [{ step: 1 }]);
});

test("open takes web addresses only and asks the host for them", async () => {
  const page = loadPage();
  await assert.rejects(page.lk.open("file:///C:/Windows"), (error) => error === "only http and https addresses can be opened");
  const opened = page.lk.open("https://example.com/news");
  assert.deepEqual(page.posted, [{ kind: "open", url: "https://example.com/news", id: 1 }]);
  page.hostSends({ kind: "answer", id: 1, ok: true, json: "null" });
  assert.equal(await opened, null);
});

test("only the user's single left press in the drag region asks for a window drag", () => {
  const page = loadPage();
  const header = new Element(["header1"]);
  const inside = new Element(["logo"], header);
  const button = new Element(["titlebar-no-drag"], new Element(["titlebar-drag"]));
  const content = new Element(["content"]);
  page.press(inside);
  page.press(inside, { detail: 2 });
  page.press(inside, { button: 2 });
  page.press(inside, { isTrusted: false });
  page.press(button);
  page.press(content);
  assert.deepEqual(page.posted, [{ kind: "drag", id: 1 }]);
});

test("dropped files never reach the page", () => {
  const page = loadPage();
  const calls = [];
  const event = { preventDefault: () => calls.push("prevent"), stopImmediatePropagation: () => calls.push("stop") };
  page.windowListeners.get("drop").forEach((listener) => listener(event));
  assert.deepEqual(calls, ["prevent", "stop"]);
});

test("a page of another origin gets no bridge", () => {
  for (const origin of ["https://evil.example", "https://lklauncher.example.evil", "http://lklauncher.example"]) {
    const page = loadPage(origin);
    assert.equal(page.lk, undefined, origin);
    assert.equal(page.windowListeners.size, 0, origin);
  }
});
