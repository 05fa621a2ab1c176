// lk-headless as the page's backend: window.lk.invoke calls become JSON
// lines on the tool's input, its answers settle the page's promises and its
// events reach the page's listeners.
import { execFileSync, spawn } from "node:child_process";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { join } from "node:path";
import { createInterface } from "node:readline";

export function startHeadless(tool, args, env) {
  const child = spawn(tool, args, { env, stdio: ["pipe", "pipe", "inherit"] });
  const waiting = new Map();
  const lines = [];
  let onEvent = () => {};
  let nextId = 1;
  createInterface({ input: child.stdout }).on("line", (text) => {
    lines.push(text);
    const line = JSON.parse(text);
    if ("event" in line) onEvent(line.event, line.payload);
    if (typeof line.id === "number" && waiting.has(line.id)) {
      waiting.get(line.id)(line);
      waiting.delete(line.id);
    }
  });
  const ended = new Promise((resolve) =>
    child.on("exit", (code) => resolve(code)),
  );
  return {
    lines,
    call(cmd, args) {
      const id = nextId++;
      const answered = new Promise((resolve) => waiting.set(id, resolve));
      child.stdin.write(`${JSON.stringify({ id, cmd, args: args ?? {} })}\n`);
      return answered;
    },
    onEvent(handler) {
      onEvent = handler;
    },
    async close() {
      child.stdin.end();
      return ended;
    },
  };
}

// The page's side: defined before the page's scripts run. Serialised into
// the page, so it uses nothing from this module.
export function installForwardingBackend() {
  const listeners = {};
  window.__lkEmit = (event, payload) => {
    for (const handler of [...(listeners[event] || [])]) handler(payload);
  };
  window.lk = {
    async invoke(command, args) {
      const line = await window.__lkForward(command, args ?? {});
      if (line.ok) return line.value;
      throw line.error;
    },
    listen(event, handler) {
      const handlers = (listeners[event] = listeners[event] || []);
      handlers.push(handler);
      return () => {
        const index = handlers.indexOf(handler);
        if (index >= 0) handlers.splice(index, 1);
      };
    },
    open() {
      return Promise.resolve(null);
    },
  };
}

function chromiumPath() {
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], {
      encoding: "utf8",
    }).trim();
  } catch {
    return "/usr/bin/chromium";
  }
}

// Debian's Chromium through playwright-core's `chromium`, headless, without
// the sandbox only when run as root.
export function launchChromium(chromium) {
  const asRoot = process.getuid?.() === 0;
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args: [
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      ...(asRoot ? ["--no-sandbox"] : []),
    ],
  });
}

// Opens `url` in a fresh launcher-sized context whose window.lk is
// forwarded to `backend` and whose requests never leave this machine.
export async function openForwardedPage(browser, backend, url) {
  const context = await browser.newContext({
    viewport: { width: 1282, height: 759 },
    locale: "ko-KR",
  });
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.abort());
  context.setDefaultTimeout(20000);
  await context.exposeBinding("__lkForward", (_source, command, args) =>
    backend.call(command, args),
  );
  await context.addInitScript(installForwardingBackend);
  const page = await context.newPage();
  backend.onEvent((event, payload) =>
    page
      .evaluate(([e, p]) => window.__lkEmit(e, p), [event, payload])
      .catch(() => {}),
  );
  await page.goto(url);
  return page;
}

// An HTTP server on 127.0.0.1 answering with `handler`.
export async function serveLocally(handler) {
  const server = createServer(handler);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => server.close(),
  };
}

// playwright-core's chromium and the page's own static server, both from
// the page's folder `frontend`.
export async function pageTools(frontend) {
  const require = createRequire(join(frontend, "package.json"));
  const { chromium } = require("playwright-core");
  const { serveFolder } = await import(join(frontend, "e2e", "server.mjs"));
  return { chromium, serveFolder };
}
