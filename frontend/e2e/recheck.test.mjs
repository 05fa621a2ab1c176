import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useHarness } from "./harness.mjs";
import { NO_UPDATE, ok, signedIn, signedOut } from "./scenarios.mjs";

const withPage = useHarness();

const SIX_HOURS = 6 * 60 * 60 * 1000;
const offer = (remoteVersion) => ({ ...NO_UPDATE, updateNeeded: true, remoteVersion });

async function recheck(driver, answer, count) {
  await driver.setAnswer("check_launcher_update", answer);
  await driver.page.clock.fastForward(SIX_HOURS);
  await driver.waitForCall("check_launcher_update", count);
}

describe("periodic launcher-update check", () => {
  test("a version put off at start-up is not offered again; a newer one is", async () => {
    await withPage(
      signedOut({ check_launcher_update: ok(offer("2.1.0")) }),
      async (driver) => {
        const { page } = driver;
        await page.getByRole("button", { name: "나중에" }).click();
        await page.getByRole("heading", { name: "로그인" }).waitFor();
        await recheck(driver, ok(offer("2.1.0")), 2);
        await page.getByRole("heading", { name: "로그인" }).waitFor();
        assert.equal(await page.getByRole("dialog").count(), 0);
        await recheck(driver, ok(offer("2.2.0")), 3);
        await page.getByRole("dialog").getByText("새 런처 버전(2.2.0)이 있습니다.", { exact: false }).waitFor();
        const shows = (await driver.calls("window_control")).map((call) => call.args.action);
        assert.deepEqual(shows, ["show"]);
      },
      { fakeClock: true },
    );
  });

  test("an update found while a download runs is offered once the download has ended", async () => {
    await withPage(
      signedIn("notInstalled"),
      async (driver) => {
        const { page } = driver;
        await page.locator(".game-status").getByText("게임 설치").waitFor();
        await driver.waitForListener("operation-state-update");
        await driver.emit("operation-state-update", {
          phase: "downloading",
          percentage: 10,
          currentFile: null,
          speedBps: 1,
          etaSeconds: 1,
        });
        await page.getByText("10%").waitFor();
        await recheck(driver, ok(offer("2.1.0")), 2);
        assert.equal(await page.getByRole("dialog").count(), 0, "nothing offered while busy");
        await driver.emit("operation-complete", "readyToPlay");
        await page.getByRole("dialog").getByText("새 런처 버전(2.1.0)이 있습니다.", { exact: false }).waitFor();
        await page.getByRole("button", { name: "나중에" }).click();
        await page.getByRole("dialog").waitFor({ state: "detached" });
        await driver.emit("operation-state-update", {
          phase: "downloading",
          percentage: 20,
          currentFile: null,
          speedBps: 1,
          etaSeconds: 1,
        });
        await driver.emit("operation-complete", "readyToPlay");
        assert.equal(await page.getByRole("dialog").count(), 0, "offered once");
      },
      { fakeClock: true },
    );
  });
});
