import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useHarness } from "./harness.mjs";
import { fail, hold, NO_UPDATE, ok, signedIn, signedOut } from "./scenarios.mjs";

const withPage = useHarness();

describe("start-up", () => {
  test("boot screen while the update check runs, then the sign-in screen", async () => {
    await withPage(signedOut({ check_launcher_update: hold() }), async (driver) => {
      const { page } = driver;
      await page.getByText("Loading launcher...").waitFor();
      await driver.screenshot("boot");
      assert.deepEqual(await driver.commands(), ["check_launcher_update"]);
      await driver.release("check_launcher_update", { value: NO_UPDATE });
      await page.getByRole("heading", { name: "로그인" }).waitFor();
      const commands = await driver.commands();
      assert.deepEqual(commands.slice(0, 5), [
        "check_launcher_update",
        "init_sdk",
        "get_build_identity",
        "get_config",
        "get_session",
      ]);
    });
  });

  test("a network error at start-up stops at the update screen with only an exit button", async () => {
    const check = { ...NO_UPDATE, networkError: true, updateNeeded: true, remoteVersion: null };
    await withPage(signedOut({ check_launcher_update: ok(check) }), async (driver) => {
      const { page } = driver;
      await page.getByText("서버와 연결할 수 없습니다.", { exact: false }).waitFor();
      await page.getByText("현재 2.0.14 → 최신 -").waitFor();
      assert.equal(await page.getByRole("button", { name: "나중에" }).count(), 0);
      await driver.screenshot("update-network-error");
      await page.getByRole("button", { name: "종료" }).click();
      assert.deepEqual(await driver.waitForCall("window_control"), [
        { command: "window_control", args: { action: "close" } },
      ]);
      assert.ok(!(await driver.commands()).includes("init_sdk"), "start-up must not go on");
    });
  });

  test("a rejected update check lets start-up go on to the home screen", async () => {
    await withPage(signedIn("readyToPlay", { check_launcher_update: fail("dns failure") }), async (driver) => {
      await driver.page.getByRole("button", { name: "게임 시작" }).waitFor();
    });
  });

  test("the SDK failure shows on the boot screen's successor only as a toast, not the program's text", async () => {
    await withPage(signedOut({ init_sdk: fail("raw sdk text") }), async (driver) => {
      const { page } = driver;
      await page.getByRole("alert").filter({ hasText: "SDK initialization failed" }).waitFor();
      assert.equal(await page.getByText("raw sdk text").count(), 0);
    });
  });

  test("an offered update put off with Later goes on to sign-in and is not offered again", async () => {
    const offer = { ...NO_UPDATE, updateNeeded: true, remoteVersion: "2.1.0" };
    await withPage(signedOut({ check_launcher_update: ok(offer) }), async (driver) => {
      const { page } = driver;
      const dialog = page.getByRole("dialog");
      await dialog.getByText("새 런처 버전(2.1.0)이 있습니다.", { exact: false }).waitFor();
      await driver.screenshot("update-prompt");
      assert.ok(!(await driver.commands()).includes("init_sdk"), "sign-in waits for the answer");
      await dialog.getByRole("button", { name: "나중에" }).click();
      await page.getByRole("heading", { name: "로그인" }).waitFor();
      assert.equal(await page.getByRole("dialog").count(), 0);
    });
  });

  test("accepting the offered update applies it and shows its progress", async () => {
    const offer = { ...NO_UPDATE, updateNeeded: true, remoteVersion: "2.1.0" };
    await withPage(signedOut({ check_launcher_update: ok(offer), apply_launcher_update: hold() }), async (driver) => {
      const { page } = driver;
      await page.getByRole("button", { name: "지금 업데이트" }).click();
      const [apply] = await driver.waitForCall("apply_launcher_update");
      assert.equal(apply.args.check.remoteVersion, "2.1.0");
      await page.getByText("checking: 0%").waitFor();
      await driver.waitForListener("launcher-update-progress");
      await driver.emit("launcher-update-progress", { phase: "downloading", percentage: 49.6, message: null });
      await page.getByText("downloading: 50%").waitFor();
      await driver.screenshot("update-progress");
      await driver.release("apply_launcher_update", { reject: "sha mismatch" });
      await page.getByText("런처 업데이트 적용에 실패했습니다.").waitFor();
      assert.equal(await page.getByText("sha mismatch").count(), 0);
      await page.getByRole("button", { name: "종료" }).waitFor();
    });
  });

  test("a clean-install offer opens the download page in the browser", async () => {
    const offer = {
      ...NO_UPDATE,
      updateNeeded: true,
      requiresCleanInstall: true,
      remoteVersion: "3.0.0",
      downloadUrl: "https://larkmoor.test/download",
    };
    await withPage(signedOut({ check_launcher_update: ok(offer) }), async (driver) => {
      const { page } = driver;
      await page.getByText("호환되지 않는 버전입니다.", { exact: false }).waitFor();
      await page.getByRole("button", { name: "다운로드 페이지 열기" }).click();
      await page.getByRole("heading", { name: "로그인" }).waitFor();
      assert.deepEqual(await driver.opened(), ["https://larkmoor.test/download"]);
    });
  });

  test("F5 and Ctrl+R do not reload the page and the context menu stays closed", async () => {
    await withPage(signedOut(), async (driver) => {
      const { page } = driver;
      await page.getByRole("heading", { name: "로그인" }).waitFor();
      await page.evaluate(() => (window.__marker = "still here"));
      await page.keyboard.press("F5");
      await page.keyboard.press("Control+r");
      const prevented = await page.evaluate(() => {
        const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
        document.body.dispatchEvent(event);
        return event.defaultPrevented;
      });
      assert.equal(prevented, true);
      assert.equal(await page.evaluate(() => window.__marker), "still here");
    });
  });
});
