import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useHarness } from "./harness.mjs";
import { CONFIG, fail, hold, ok, signedIn } from "./scenarios.mjs";

const withPage = useHarness();

async function openLauncherSettings(page) {
  await page.getByRole("button", { name: "User menu" }).click();
  await page.getByRole("menuitem", { name: "설정" }).click();
  return page.getByRole("dialog");
}

async function openGameSettings(page) {
  await page.getByRole("button", { name: "설정", exact: true }).click();
  return page.getByRole("dialog");
}

describe("launcher settings", () => {
  test("edits the two options and stores them with the language ko", async () => {
    await withPage(signedIn("readyToPlay", { get_config: ok({ ...CONFIG, language: "th" }) }), async (driver) => {
      const { page } = driver;
      const dialog = await openLauncherSettings(page);
      await dialog.getByText("런처 버전 2.0.14").waitFor();
      await driver.screenshot("launcher-settings");
      await dialog.getByLabel("자동 로그인").check();
      await dialog.getByLabel("트레이로 최소화").uncheck();
      await dialog.getByRole("button", { name: "저장" }).click();
      await page.getByRole("dialog").waitFor({ state: "detached" });
      const [saved] = await driver.calls("set_config");
      assert.deepEqual(saved.args.config, { ...CONFIG, language: "ko", autoLogin: true, minimizeToTray: false });
    });
  });

  test("a failed save stays open with the translated error; web mode has no auto-login box", async () => {
    const native = { mode: "live", authMode: "native", version: "2.0.14", homepageUrl: "" };
    const scenario = signedIn("readyToPlay", {
      set_config: fail("EACCES launcher-config.json"),
      open_launcher_folder: fail("launcher folder is not available"),
      get_build_identity: [ok(native), ok({ ...native, authMode: "web-sso" })],
    });
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      const dialog = await openLauncherSettings(page);
      await dialog.getByLabel("트레이로 최소화").waitFor();
      await page.waitForFunction(
        () => window.__lk.state.calls.filter((call) => call.command === "get_build_identity").length === 2,
      );
      await dialog.getByLabel("자동 로그인").waitFor({ state: "detached" });
      await dialog.getByRole("button", { name: "런처 폴더 열기" }).click();
      await dialog.getByText("런처 폴더를 열 수 없습니다.").waitFor();
      await dialog.getByRole("button", { name: "저장" }).click();
      await dialog.getByText("저장에 실패했습니다.").waitFor();
      assert.equal(await page.getByText("EACCES", { exact: false }).count(), 0);
      await dialog.getByRole("button", { name: "취소" }).click();
      await page.getByRole("dialog").waitFor({ state: "detached" });
    });
  });
});

describe("game settings", () => {
  test("on a game that is not installed the three actions refuse and call nothing", async () => {
    await withPage(signedIn("notInstalled"), async (driver) => {
      const { page } = driver;
      const dialog = await openGameSettings(page);
      for (const name of ["검사 및 복구", "게임 설치 폴더 열기", "게임 삭제"]) {
        await dialog.getByRole("button", { name }).click();
        await dialog.getByText("게임이 설치되어 있지 않습니다.").waitFor();
      }
      const commands = await driver.commands();
      for (const command of ["verify_game", "open_game_folder", "uninstall_game"])
        assert.ok(!commands.includes(command), command);
    });
  });

  test("uninstalls after the danger confirmation and refreshes the game", async () => {
    const scenario = signedIn("readyToPlay", { uninstall_game: ok("notInstalled") });
    scenario.answers.check_game_state = [ok("readyToPlay"), ok("notInstalled")];
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      const dialog = await openGameSettings(page);
      await dialog.getByText("EMBERWAKE").waitFor();
      await driver.screenshot("game-settings");
      await dialog.getByRole("button", { name: "게임 삭제" }).click();
      const confirm = page.locator(".lk-vexa-confirm");
      await confirm.getByText("선택한 게임을 삭제할까요?", { exact: false }).waitFor();
      await driver.screenshot("game-uninstall-confirm");
      await confirm.getByRole("button", { name: "게임 삭제" }).click();
      await driver.waitForCall("uninstall_game");
      await page.getByRole("dialog").waitFor({ state: "detached" });
      await page.locator(".game-status").getByText("게임 설치").waitFor();
    });
  });

  test("a failed uninstall shows the translated error and keeps the dialog", async () => {
    await withPage(
      signedIn("readyToPlay", { uninstall_game: fail("Access is denied. (os error 5)") }),
      async (driver) => {
        const { page } = driver;
        const dialog = await openGameSettings(page);
        await dialog.getByRole("button", { name: "게임 삭제" }).click();
        await page.locator(".lk-vexa-confirm").getByRole("button", { name: "게임 삭제" }).click();
        await dialog.getByText("게임 삭제에 실패했습니다.").waitFor();
        assert.equal(await page.locator(".lk-vexa-confirm").count(), 0);
      },
    );
  });

  test("verify from the dialog runs the home screen's verify; save stores the game language ko", async () => {
    await withPage(signedIn("readyToPlay", { verify_game: hold(), set_game_language: ok(null) }), async (driver) => {
      const { page } = driver;
      let dialog = await openGameSettings(page);
      await dialog.getByRole("button", { name: "검사 및 복구" }).click();
      await driver.waitForCall("verify_game");
      await page.getByRole("dialog").waitFor({ state: "detached" });
      assert.equal(await page.locator(".btn-launch-game").isDisabled(), true, "busy while verifying");
      await driver.release("verify_game", { reject: "hash mismatch in data/a.pak" });
      await page.getByRole("alert").filter({ hasText: "hash mismatch in data/a.pak" }).waitFor();
      dialog = await openGameSettings(page);
      await dialog.getByRole("button", { name: "저장" }).click();
      const [save] = await driver.waitForCall("set_game_language");
      assert.deepEqual(save.args, { language: "ko" });
    });
  });
});
