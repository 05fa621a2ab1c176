// Starts Debian's Chromium through playwright-core (never a downloaded
// browser), serves dist/ and opens the page against the scripted backend.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before } from "node:test";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { installScriptedBackend } from "./backend.mjs";
import { serveFolder } from "./server.mjs";

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
export const SCREENSHOT_DIR = here("../test-results/screenshots/");
const BACKGROUND_ART = readFileSync(here("../public/vexa/vexa-bg.png"));

function chromiumPath() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    return "/usr/bin/chromium";
  }
}

const CHROMIUM_FLAGS = [
  "--headless",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export async function startHarness() {
  const dist = here("../dist/");
  if (!existsSync(`${dist}index.html`)) throw new Error("dist/ is missing: run `npm run build` first");
  const executablePath = chromiumPath();
  const asRoot = typeof process.getuid === "function" && process.getuid() === 0;
  const browser = await chromium.launch({
    executablePath,
    headless: true,
    chromiumSandbox: !asRoot,
    args: asRoot ? [...CHROMIUM_FLAGS, "--no-sandbox"] : CHROMIUM_FLAGS,
  });
  const server = await serveFolder(dist);
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  return {
    async open(scenario, { fakeClock = false } = {}) {
      const context = await browser.newContext({ viewport: { width: 1282, height: 759 }, locale: "ko-KR" });
      // Nothing leaves the machine: remote artwork gets a local stand-in, anything else fails.
      await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => {
        if (/launcher_bg_\d\.png$/.test(route.request().url())) {
          return route.fulfill({ status: 200, contentType: "image/png", body: BACKGROUND_ART });
        }
        return route.abort();
      });
      context.setDefaultTimeout(5000);
      if (fakeClock) await context.clock.install();
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(String(error)));
      await page.addInitScript(installScriptedBackend, scenario);
      await page.goto(`${server.url}/`);
      return new PageDriver(page, context, errors);
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

export class PageDriver {
  constructor(page, context, errors) {
    this.page = page;
    this.context = context;
    this.errors = errors;
  }

  calls(command) {
    return this.page.evaluate(
      (name) => window.__lk.state.calls.filter((call) => !name || call.command === name),
      command,
    );
  }

  async commands() {
    return (await this.calls()).map((call) => call.command);
  }

  opened() {
    return this.page.evaluate(() => window.__lk.state.opened);
  }

  emit(event, payload) {
    return this.page.evaluate(([name, value]) => window.__lk.emit(name, value), [event, payload]);
  }

  release(command, outcome) {
    return this.page.evaluate(([name, value]) => window.__lk.release(name, value), [command, outcome]);
  }

  setAnswer(command, entry) {
    return this.page.evaluate(([name, value]) => window.__lk.setAnswer(name, value), [command, entry]);
  }

  /** Waits until the page has called the command at least `count` times. */
  async waitForCall(command, count = 1) {
    await this.page.waitForFunction(
      ([name, wanted]) => window.__lk.state.calls.filter((call) => call.command === name).length >= wanted,
      [command, count],
    );
    return this.calls(command);
  }

  /** Waits until the page listens to the event (so an emitted event is not lost). */
  waitForListener(event) {
    return this.page.waitForFunction((name) => (window.__lk.state.listeners[name] || []).length > 0, event);
  }

  violations() {
    return this.page.evaluate(() => window.__lk.state.violations);
  }

  screenshot(name) {
    return this.page.screenshot({ path: `${SCREENSHOT_DIR}${name}.png`, animations: "disabled" });
  }

  close() {
    return this.context.close();
  }
}

/**
 * Starts one browser for the calling test file and answers a function that
 * runs a test body on a fresh page, then checks that the page broke no
 * content-policy rule and threw nothing.
 */
export function useHarness() {
  let harness;
  before(async () => (harness = await startHarness()));
  after(() => harness?.close());
  return async function withPage(scenario, body, options) {
    const driver = await harness.open(scenario, options);
    try {
      await body(driver);
      assert.deepEqual(await driver.violations(), [], "content policy violations");
      assert.deepEqual(driver.errors, [], "page errors");
    } finally {
      await driver.close();
    }
  };
}
