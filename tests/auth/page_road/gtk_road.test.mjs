// The launcher's own GTK window on the display it is given (the CTest entry
// runs it under xvfb-run and dbus-run-session): the page signs in by auto
// login through the fake bridge beside a copy of lklauncher, with a GNOME
// Keyring on the session for the stored tokens, and a picture of the home
// screen is taken once the home screen asks for the game's state. The
// launcher's standard error must hold no toolkit warning.
//
// Environment: LK_LAUNCHER (the program), LK_FAKE_BRIDGE, LK_SCREENSHOT_DIR.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  watch,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

const answer = (data) => ({ stdout: JSON.stringify({ success: true, data }) });

// Resolves with the log's text once it holds `marker`; the folder is
// watched, so nothing polls.
function logLine(folder, file, marker) {
  return new Promise((resolve) => {
    const check = () => {
      let text = "";
      try {
        text = readFileSync(join(folder, file), "utf8");
      } catch {
        return;
      }
      if (text.includes(marker)) {
        watcher.close();
        resolve(text);
      }
    };
    const watcher = watch(folder, check);
    check();
  });
}

test(
  "auto login opens the home screen in the GTK window",
  { skip: !process.env.DISPLAY && "no display" },
  async () => {
    const work = mkdtempSync(join(tmpdir(), "lk-gtk-road-"));
    // A build tree's release folder: the launcher then looks for no update
    // of itself (the compiled content server is out of reach here).
    const launcher = join(work, "target", "release");
    const data = join(work, "home", "LKLauncher");
    mkdirSync(launcher, { recursive: true });
    mkdirSync(join(data, "logs"), { recursive: true });
    mkdirSync(join(work, "run"), { mode: 0o700 });
    copyFileSync(process.env.LK_LAUNCHER, join(launcher, "lklauncher"));
    execFileSync("chmod", ["+x", join(launcher, "lklauncher")]);
    symlinkSync(process.env.LK_FAKE_BRIDGE, join(launcher, "vantorsdk-bridge"));
    writeFileSync(join(launcher, "VantorSDK.dll"), "stand-in");
    writeFileSync(
      join(launcher, "bridge-scenario.json"),
      JSON.stringify({
        init_sdk: answer({}),
        get_stored_tokens: answer({
          token: "gtk-tok",
          refreshToken: "gtk-ref",
        }),
        refresh_token: answer({}),
        token_login: answer({ userId: "ember01" }),
        default: { stdout: JSON.stringify({ success: true }) },
      }),
    );
    writeFileSync(
      join(data, "launcher-config.json"),
      JSON.stringify({
        language: "ko",
        autoLogin: true,
        autoStart: false,
        defaultInstallPath: "",
        downloadLimitMbps: 0,
        maxConcurrentDownloads: 1,
        minimizeToTray: false,
      }),
    );
    const env = {
      ...process.env,
      HOME: join(work, "home"),
      XDG_DATA_HOME: join(work, "home"),
      XDG_CONFIG_HOME: join(work, "config"),
      XDG_RUNTIME_DIR: join(work, "run"),
      AUTH_MODE: "native",
      LK_LAUNCHER_DEBUG: "1",
      NO_AT_BRIDGE: "1",
      GDK_BACKEND: "x11",
      ASAN_OPTIONS: "detect_leaks=0",
    };
    // An unlocked keyring on the session, so storing the tokens asks nobody.
    const keyring = spawn(
      "gnome-keyring-daemon",
      ["--foreground", "--unlock", "--components=secrets"],
      {
        env,
        stdio: ["pipe", "ignore", "ignore"],
      },
    );
    // The password must be out before the blocking wait below stops the event loop.
    await new Promise((resolve) =>
      keyring.stdin.end("gtk-road-keyring", resolve),
    );
    let child;
    let ended;
    let errors = "";
    try {
      execFileSync(
        "gdbus",
        ["wait", "--session", "--timeout", "20", "org.freedesktop.secrets"],
        { env },
      );
      child = spawn(join(launcher, "lklauncher"), [], {
        env,
        stdio: ["ignore", "inherit", "pipe"],
      });
      child.stderr.on("data", (chunk) => {
        errors += chunk;
        process.stderr.write(chunk);
      });
      ended = new Promise((resolve) => child.on("close", resolve));
      const log = await logLine(
        join(data, "logs"),
        "launcher-debug.log",
        "[game.fetch_info]",
      );
      assert.match(
        log,
        /\[auth\.auto_login\.token_login\] success=true, error=None, data_keys=userId\n/,
      );
      assert.ok(
        !log.includes("gtk-tok") && !log.includes("gtk-ref"),
        "no token in the debug log",
      );
      // Nothing outside the web view tells when the home screen is painted;
      // the picture is a record for people, not a check, so it gets time.
      await new Promise((resolve) => setTimeout(resolve, 4000));
      const shots = process.env.LK_SCREENSHOT_DIR ?? work;
      mkdirSync(shots, { recursive: true });
      execFileSync("import", [
        "-window",
        "root",
        join(shots, "gtk-road-home.png"),
      ]);
      const actions = readFileSync(
        join(launcher, "bridge-requests.jsonl"),
        "utf8",
      )
        .trim()
        .split("\n")
        .map((line) => JSON.parse(JSON.parse(line).input).action);
      for (const action of [
        "init_sdk",
        "get_stored_tokens",
        "refresh_token",
        "token_login",
      ]) {
        assert.ok(actions.includes(action), `${action} in ${actions}`);
      }
    } finally {
      child?.kill("SIGTERM");
      await ended;
      keyring.kill("SIGTERM");
      rmSync(work, { recursive: true, force: true });
    }
    // A normal start writes no GLib, GTK or WebKit warning or critical message.
    const warnings = errors
      .split("\n")
      .filter((line) => /(CRITICAL|WARNING) \*\*/.test(line));
    assert.deepEqual(warnings, []);
  },
);
