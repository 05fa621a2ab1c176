// The page's launcher-update road against the real backend: the built page
// in Debian's Chromium, window.lk forwarded to lk-headless, a local server
// offering a newer launcher, and a stand-in updater beside the launcher.
// The page shows the prompt, then the update screen with the download's
// progress, and the launcher ends for the updater.
//
// Environment: LK_HEADLESS (the tool), LK_SOURCE_DIR (the repository),
// LK_SCREENSHOT_DIR (where the pictures go).
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { crc32 } from "node:zlib";
import {
  launchChromium,
  openForwardedPage,
  pageTools,
  serveLocally,
  startHeadless,
} from "../../auth/page_road/headless_backend.mjs";

const source = process.env.LK_SOURCE_DIR;
const frontend = join(source, "frontend");
const missing = ["dist/index.html", "node_modules/playwright-core"].filter(
  (part) => !existsSync(join(frontend, part)),
);

// A zip archive with one stored entry.
function storedZip(name, content) {
  const nameBytes = Buffer.from(name, "utf8");
  const crc = crc32(content);
  const local = Buffer.alloc(30);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);
  local.writeUInt16LE(0x0800, 6);
  local.writeUInt32LE(crc, 14);
  local.writeUInt32LE(content.length, 18);
  local.writeUInt32LE(content.length, 22);
  local.writeUInt16LE(nameBytes.length, 26);
  const central = Buffer.alloc(46);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(20, 4);
  central.writeUInt16LE(20, 6);
  central.writeUInt16LE(0x0800, 8);
  central.writeUInt32LE(crc, 16);
  central.writeUInt32LE(content.length, 20);
  central.writeUInt32LE(content.length, 24);
  central.writeUInt16LE(nameBytes.length, 28);
  const centralOffset = local.length + nameBytes.length + content.length;
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(central.length + nameBytes.length, 12);
  end.writeUInt32LE(centralOffset, 16);
  return Buffer.concat([local, nameBytes, content, central, nameBytes, end]);
}

const PACKAGE = storedZip("lklauncher", Buffer.alloc(256 * 1024, 7));
const DIGEST = createHash("sha256").update(PACKAGE).digest("hex");
const PACKAGE_PATH = "/ewake/launcher/live/2.1.0/VellumLauncher.zip";

// The version document and the package, sent in slices over about two
// seconds so the page has progress to show.
async function serveLauncherUpdate() {
  return serveLocally(async (request, response) => {
    if (request.url === "/ewake/launcher/live/NewLauncherVer.json") {
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify({ Version: "2.1.0", Sha256: DIGEST }));
      return;
    }
    if (request.url === PACKAGE_PATH) {
      response.writeHead(200, { "content-length": PACKAGE.length });
      const slice = PACKAGE.length / 16;
      for (let start = 0; start < PACKAGE.length; start += slice) {
        response.write(PACKAGE.subarray(start, start + slice));
        await new Promise((resolve) => setTimeout(resolve, 120));
      }
      response.end();
      return;
    }
    response.writeHead(404);
    response.end();
  });
}

test(
  "an offered launcher update runs to the updater's start",
  { skip: missing.length ? `missing ${missing}` : false },
  async () => {
    const { chromium, serveFolder } = await pageTools(frontend);

    const home = mkdtempSync(join(tmpdir(), "lk-update-road-"));
    const launcher = join(home, "launcher");
    const temp = join(home, "tmp");
    mkdirSync(launcher);
    mkdirSync(temp);
    const record = join(home, "updater-record.txt");
    writeFileSync(
      join(launcher, "selfrenew"),
      '#!/bin/sh\n# stand-in for the updater program\nprintf \'%s\\n\' "$0" "$@" > "$LK_UPDATER_STAND_IN_RECORD"\n',
    );
    chmodSync(join(launcher, "selfrenew"), 0o755);
    const cdn = await serveLauncherUpdate();
    const pageServer = await serveFolder(join(frontend, "dist"));
    const env = {
      PATH: process.env.PATH,
      HOME: home,
      XDG_DATA_HOME: home,
      TMPDIR: temp,
      APP_VERSION: "2.0.14",
      AUTH_MODE: "native",
      LK_UPDATER_STAND_IN_RECORD: record,
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-bus")}`,
    };
    const backend = startHeadless(
      process.env.LK_HEADLESS,
      ["--launcher-dir", launcher, "--cdn-host", cdn.origin],
      env,
    );
    const browser = await launchChromium(chromium);
    try {
      const page = await openForwardedPage(
        browser,
        backend,
        `${pageServer.url}/`,
      );

      await page.getByText("새 런처 버전(2.1.0)이 있습니다.").waitFor();
      const shots = process.env.LK_SCREENSHOT_DIR ?? home;
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: join(shots, "update-road-prompt.png") });
      await page.getByRole("button", { name: "지금 업데이트" }).click();

      await page.getByText("현재 2.0.14 → 최신 2.1.0").waitFor();
      await page.getByText(/downloading: ([1-9]\d?)%/).waitFor();
      await page.screenshot({ path: join(shots, "update-road-progress.png") });

      assert.equal(await backend.close(), 0);
      const lines = backend.lines.map((line) => JSON.parse(line));
      assert.ok(lines.some((line) => line.host === "exit" && line.code === 0));
      const progress = lines
        .filter((line) => line.event === "launcher-update-progress")
        .map((line) => line.payload);
      assert.deepEqual(progress[0], {
        phase: "downloading",
        percentage: 0,
        message: "Downloading launcher update",
      });
      assert.deepEqual(progress.at(-1), {
        phase: "applying",
        percentage: 100,
        message: "Preparing updater",
      });

      for (let waited = 0; !existsSync(record) && waited < 100; waited++)
        await new Promise((resolve) => setTimeout(resolve, 100));
      const [copy, elevated, option, encoded] = readFileSync(record, "utf8")
        .trim()
        .split("\n");
      assert.ok(copy.startsWith(join(temp, "lkselfrenew-")), copy);
      assert.deepEqual([elevated, option], ["--elevated", "--payload"]);
      const payload = JSON.parse(Buffer.from(encoded, "base64").toString());
      assert.deepEqual(Object.keys(payload), [
        "pid",
        "restart",
        "sha256",
        "target",
        "zip",
      ]);
      assert.equal(payload.sha256, DIGEST);
      assert.equal(payload.target, launcher);
      assert.equal(
        payload.zip,
        join(home, "LKLauncher", "Downloads", "Launcher.zip"),
      );
      assert.deepEqual(readFileSync(payload.zip), PACKAGE);
    } finally {
      await browser.close();
      await backend.close();
      pageServer.close();
      cdn.close();
      rmSync(home, { recursive: true, force: true });
    }
  },
);
