// The page's whole road to the home screen against the real backend: the
// built page in Debian's Chromium, window.lk forwarded to lk-headless, the
// fake bridge beside it and the game information from a local server.
//
// Environment: LK_HEADLESS (the tool), LK_FAKE_BRIDGE (the fake bridge),
// LK_SOURCE_DIR (the repository), LK_SCREENSHOT_DIR (where the picture goes).
import assert from "node:assert/strict";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import {
  launchChromium,
  openForwardedPage,
  pageTools,
  serveLocally,
  startHeadless,
} from "./headless_backend.mjs";

const source = process.env.LK_SOURCE_DIR;
const frontend = join(source, "frontend");
const missing = ["dist/index.html", "node_modules/playwright-core"].filter(
  (part) => !existsSync(join(frontend, part)),
);

const GAME_INFO = {
  gameTitle: "EMBERWAKE",
  version: "1.4.2",
  uncompressedSizeMB: 20480,
  executableName: "Emberwake.exe",
  zipFileName: "ewk.zip",
};
const PASSWORD = "road-Pass-9!";

// Answers the launcher's version document (up to date) and gameinfo.json
// of the mode "live", and nothing else.
async function serveGameInfo() {
  return serveLocally((request, response) => {
    if (request.url === "/ewake/launcher/live/NewLauncherVer.json") {
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify({ Version: "2.0.14" }));
      return;
    }
    if (request.url === "/ewake/game/emberwake/live/gameinfo.json") {
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify(GAME_INFO));
      return;
    }
    response.writeHead(404);
    response.end();
  });
}

test(
  "native sign-in reaches the home screen",
  { skip: missing.length ? `missing ${missing}` : false },
  async () => {
    const { chromium, serveFolder } = await pageTools(frontend);

    const home = mkdtempSync(join(tmpdir(), "lk-road-"));
    const launcher = join(home, "launcher");
    mkdirSync(launcher);
    symlinkSync(process.env.LK_FAKE_BRIDGE, join(launcher, "vantorsdk-bridge"));
    writeFileSync(join(launcher, "VantorSDK.dll"), "stand-in");
    writeFileSync(
      join(launcher, "bridge-scenario.json"),
      JSON.stringify({
        init_sdk: { stdout: JSON.stringify({ success: true }) },
        login: {
          stdout: JSON.stringify({
            success: true,
            data: { userId: "ember01", name: "Ember", token: "road-tok" },
          }),
        },
      }),
    );
    const cdn = await serveGameInfo();
    const pageServer = await serveFolder(join(frontend, "dist"));
    const env = {
      PATH: process.env.PATH,
      HOME: home,
      XDG_DATA_HOME: home,
      AUTH_MODE: "native",
      LK_LAUNCHER_DEBUG: "1",
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-bus")}`,
    };
    const backend = startHeadless(
      process.env.LK_HEADLESS,
      [
        "--launcher-dir",
        launcher,
        "--cdn-host",
        cdn.origin,
        "--web-host",
        cdn.origin,
        "--portal-host",
        cdn.origin,
      ],
      env,
    );
    const browser = await launchChromium(chromium);
    try {
      const page = await openForwardedPage(
        browser,
        backend,
        `${pageServer.url}/`,
      );

      await page.getByRole("heading", { name: "로그인" }).waitFor();
      await page.locator("#username").fill("ember01");
      await page.locator("#password").fill(PASSWORD);
      await page.getByRole("button", { name: "로그인", exact: true }).click();
      const status = page.locator(".game-status");
      await status
        .locator(".btn-launch-game")
        .getByText("게임 설치", { exact: true })
        .waitFor();
      await status.getByText("미설치", { exact: true }).waitFor();
      const shots = process.env.LK_SCREENSHOT_DIR ?? home;
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: join(shots, "page-road-home.png") });

      const session = await backend.call("get_session", {});
      assert.deepEqual(session.value, {
        userId: "ember01",
        displayName: "Ember",
        token: "road-tok",
        provider: null,
      });
      const starts = readFileSync(
        join(launcher, "bridge-requests.jsonl"),
        "utf8",
      )
        .trim()
        .split("\n")
        .map((line) => JSON.parse(JSON.parse(line).input));
      const login = starts.find((request) => request.action === "login");
      assert.deepEqual(login.payload.body, {
        id: "ember01",
        loginPlatform: 3,
        password: PASSWORD,
      });
      assert.ok(starts.some((request) => request.action === "init_sdk"));
      const log = readFileSync(
        join(home, "LKLauncher", "logs", "launcher-debug.log"),
        "utf8",
      );
      assert.ok(!log.includes(PASSWORD), "no password in the debug log");
      assert.ok(
        !backend.lines.some((line) => line.includes(PASSWORD)),
        "no password in any answer",
      );
    } finally {
      await browser.close();
      assert.equal(await backend.close(), 0);
      pageServer.close();
      cdn.close();
      rmSync(home, { recursive: true, force: true });
    }
  },
);
