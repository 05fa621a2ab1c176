import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useHarness } from "./harness.mjs";
import { CONTENT, GAME_INFO, NO_UPDATE, ok, signedIn, signedOut } from "./scenarios.mjs";

const withPage = useHarness();

const HOSTILE = `<img src=x onerror="window.__pwned=1">`;
const SCRIPT = `<script>window.__pwned=2</script>`;

const HOSTILE_CONTENT = {
  ...CONTENT,
  homepageUrl: "javascript:window.__pwned=3",
  banners: [
    { bannerId: 1, title: HOSTILE, imageUrl: "/vexa/vexa-bg.png", clickUrl: "javascript:window.__pwned=4" },
    { bannerId: 2, title: "plain", imageUrl: "/vexa/vexa-bg.png?b", clickUrl: null },
  ],
  notices: [
    {
      id: 1,
      title: SCRIPT,
      summary: HOSTILE,
      category: "notice",
      publishedAt: "2025-03-01",
      url: "file:///C:/Windows/System32/calc.exe",
    },
    {
      id: 2,
      title: "Line one & <b>two</b>",
      summary: null,
      category: "notice",
      publishedAt: "2025-02-01",
      url: "https://larkmoor.test/ok",
    },
  ],
  updates: [],
  championships: [],
};

async function assertNotRun(page) {
  assert.equal(await page.evaluate(() => window.__pwned), undefined, "remote text ran as script");
  assert.equal(await page.locator("script:not([src])").count(), 0);
}

describe("remote data", () => {
  test("posts, banners, versions and errors are shown as text and hostile addresses stay closed", async () => {
    const scenario = signedIn("updateRequired", {
      fetch_homepage_content: ok(HOSTILE_CONTENT),
      fetch_game_info: ok({ ...GAME_INFO, version: `1.0<b>&amp;</b>${HOSTILE}` }),
    });
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      await page.getByText(SCRIPT, { exact: true }).waitFor();
      await page.getByText("Line one & <b>two</b>", { exact: true }).waitFor();
      await page.locator(".game-status").getByText(`클라이언트 버전: V 1.0<b>&amp;</b>${HOSTILE}`).waitFor();
      assert.equal(await page.locator(".lk-vexa-banner-slide.active img").getAttribute("alt"), HOSTILE);

      await page.locator(".lk-vexa-banner-slide.active").click();
      await page.getByRole("button", { name: "Next banner" }).click();
      await page.locator(".lk-vexa-banner-slide.active").click();
      await page.getByText(SCRIPT, { exact: true }).click();
      await page.getByText("Line one & <b>two</b>", { exact: true }).click();
      await page.waitForFunction(() => window.__lk.state.opened.length === 1);
      assert.deepEqual(await driver.opened(), ["https://larkmoor.test/ok"]);

      await driver.emit("operation-error", `disk full ${HOSTILE}`);
      await page.getByRole("alert").getByText(`disk full ${HOSTILE}`).waitFor();
      await driver.screenshot("hostile-texts");
      await assertNotRun(page);
    });
  });

  test("update versions and a hostile download address in the update prompt", async () => {
    const offer = {
      ...NO_UPDATE,
      updateNeeded: true,
      requiresCleanInstall: true,
      localVersion: "2.0.14 & co",
      remoteVersion: `<i>9.9</i>${HOSTILE}`,
      downloadUrl: "javascript:window.__pwned=5",
    };
    await withPage(signedOut({ check_launcher_update: ok(offer) }), async (driver) => {
      const { page } = driver;
      const dialog = page.getByRole("dialog");
      await dialog.getByText(`현재 2.0.14 & co → 최신 <i>9.9</i>${HOSTILE}`).waitFor();
      await dialog.getByRole("button", { name: "다운로드 페이지 열기" }).click();
      await page.getByRole("heading", { name: "로그인" }).waitFor();
      assert.deepEqual(await driver.opened(), []);
      await assertNotRun(page);
    });
  });

  test("a web sign-in error text from the program is shown as text", async () => {
    const scenario = signedOut({
      get_build_identity: ok({ mode: "live", authMode: "web-sso", version: "2.0.14", homepageUrl: "" }),
      consume_pending_web_auth: ok(null),
    });
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      await driver.waitForListener("web-auth-error");
      await driver.emit("web-auth-error", `bad link ${HOSTILE}`);
      await page.getByText(`bad link ${HOSTILE}`).first().waitFor();
      await assertNotRun(page);
    });
  });
});
