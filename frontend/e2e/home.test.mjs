import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useHarness } from "./harness.mjs";
import { CONFIG, CONTENT, fail, GAME_INFO, hold, ok, signedIn } from "./scenarios.mjs";

const withPage = useHarness();

const panel = (page) => page.locator(".game-status");

describe("home screen", () => {
  const STATES = [
    ["notInstalled", "게임 설치", "미설치", false],
    ["updateRequired", "업데이트", "업데이트 필요", false],
    ["readyToPlay", "게임 시작", "최신 버전입니다", false],
    ["running", "실행 중", "게임 실행 중", true],
    ["maintenance", "게임 시작", "준비 완료", false],
  ];
  for (const [state, label, status, disabled] of STATES) {
    test(`game state ${state}`, async () => {
      await withPage(signedIn(state), async (driver) => {
        const { page } = driver;
        const primary = panel(page).locator(".btn-launch-game");
        await primary.getByText(label, { exact: true }).waitFor();
        await panel(page).getByText(status, { exact: true }).waitFor();
        assert.equal(await primary.isDisabled(), disabled);
        const readyView = state === "readyToPlay";
        assert.equal(await panel(page).getByText("클라이언트 버전: V 1.4.2").count(), readyView ? 0 : 1);
        await page.getByText("정기 점검 안내 (3월 5일)").waitFor();
        await driver.screenshot(`home-${state}`);
      });
    });
  }

  test("news shows the four newest notices and updates with their UTC dates", async () => {
    await withPage(signedIn("readyToPlay"), async (driver) => {
      const { page } = driver;
      const items = page.locator(".lk-vexa-community-panel").first().locator(".lk-vexa-community-item");
      await items.first().waitFor();
      const texts = await items.allInnerTexts();
      assert.equal(texts.length, 4);
      assert.match(texts[0], /공지[\s\S]*2025-03-04[\s\S]*정기 점검/);
      assert.match(texts[1], /업데이트[\s\S]*2025-03-04[\s\S]*1\.4\.2 패치 노트/);
      assert.match(texts[2], /공지[\s\S]*2025-03-02[\s\S]*신규 서버 오픈/);
      assert.match(texts[3], /업데이트[\s\S]*2025-02-25/);
      await page.locator(".lk-vexa-community-panel").nth(1).getByText("대회", { exact: true }).waitFor();
    });
  });

  test("the banner carousel moves by arrows and dots and opens the banner address", async () => {
    await withPage(signedIn("readyToPlay"), async (driver) => {
      const { page } = driver;
      const current = page.locator(".lk-vexa-banner-slide.active img");
      await current.waitFor();
      assert.equal(await current.getAttribute("alt"), "Season of Embers");
      await page.getByRole("button", { name: "Next banner" }).click();
      assert.equal(await current.getAttribute("alt"), "banner-2");
      await page.getByRole("button", { name: "Banner 1" }).click();
      await page.getByRole("button", { name: "Previous banner" }).click();
      assert.equal(await current.getAttribute("alt"), "banner-2");
      await page.locator(".lk-vexa-banner-slide.active").click();
      await page.getByRole("button", { name: "Next banner" }).click();
      await page.locator(".lk-vexa-banner-slide.active").click();
      assert.deepEqual(await driver.opened(), [
        "https://larkmoor.test/projects/emberwake",
        "https://larkmoor.test/season",
      ]);
    });
  });

  test("banners whose images fail leave the carousel; one banner has no arrows or dots", async () => {
    const banners = [
      { bannerId: 1, title: "broken", imageUrl: "/no-such-banner.png", clickUrl: null },
      { bannerId: 2, title: "kept", imageUrl: "/vexa/vexa-bg.png", clickUrl: null },
      { bannerId: 3, title: "broken twice", imageUrl: "/no-such-banner.png", clickUrl: null },
    ];
    await withPage(signedIn("readyToPlay", { fetch_homepage_content: ok({ ...CONTENT, banners }) }), async (driver) => {
      const { page } = driver;
      await page.locator(".lk-vexa-banner-slide img[alt=kept]").waitFor();
      await page.waitForFunction(() => document.querySelectorAll(".lk-vexa-banner-slide").length === 1);
      assert.equal(await page.getByRole("button", { name: "Next banner" }).count(), 0);
      assert.equal(await page.locator(".lk-vexa-banner-dot").count(), 0);
      assert.equal(await page.getByRole("button", { name: "Previous games" }).count(), 0);
    });
  });

  test("when every banner image fails the carousel says there is nothing to show", async () => {
    const banners = [{ bannerId: 1, title: "broken", imageUrl: "/no-such-banner.png", clickUrl: null }];
    await withPage(signedIn("readyToPlay", { fetch_homepage_content: ok({ ...CONTENT, banners }) }), async (driver) => {
      await driver.page.getByText("표시할 배너가 없습니다").waitFor();
    });
  });

  test("a progress event shows percentage, speed, time left and a cancel button", async () => {
    await withPage(signedIn("notInstalled", { cancel_game_operation: ok(null) }), async (driver) => {
      const { page } = driver;
      await panel(page).getByText("게임 설치").waitFor();
      await driver.waitForListener("operation-state-update");
      await driver.emit("operation-state-update", {
        phase: "downloading",
        percentage: 42.4,
        currentFile: " data/world.pak ",
        speedBps: 1572864,
        etaSeconds: 185,
      });
      await panel(page).getByText("42%").waitFor();
      await panel(page).getByText("다운로드 중").waitFor();
      await panel(page).getByText("속도: 1.5 MB/s").waitFor();
      await panel(page).getByText("남은 시간: 3:05").waitFor();
      await panel(page).getByText("data/world.pak", { exact: true }).waitFor();
      assert.equal(await panel(page).locator(".btn-launch-game").isDisabled(), true);
      await driver.screenshot("home-progress");
      await panel(page).getByRole("button", { name: "취소" }).click();
      await driver.waitForCall("cancel_game_operation");
      await driver.emit("operation-state-update", {
        phase: "cancelling",
        percentage: 42.4,
        currentFile: null,
        speedBps: 0,
        etaSeconds: 0,
      });
      await panel(page).locator(".outer-progress").waitFor({ state: "detached" });
      assert.equal(await panel(page).getByRole("button", { name: "취소" }).count(), 0);
      assert.equal(await panel(page).locator(".btn-launch-game").isDisabled(), true, "still busy");
      await driver.emit("operation-error", "operation cancelled");
      await page.getByRole("alert").filter({ hasText: "설치가 취소되었습니다." }).waitFor();
      assert.equal(await panel(page).locator(".btn-launch-game").isDisabled(), false);
    });
  });

  test("operation-complete stores the new state", async () => {
    await withPage(signedIn("updateRequired"), async (driver) => {
      const { page } = driver;
      await panel(page).getByText("업데이트", { exact: true }).waitFor();
      await driver.waitForListener("operation-complete");
      await driver.emit("operation-state-update", {
        phase: "extracting",
        percentage: 99.6,
        currentFile: null,
        speedBps: 0,
        etaSeconds: 0,
      });
      await panel(page).getByText("압축 해제 중").waitFor();
      await panel(page).getByText("100%").waitFor();
      assert.equal(await panel(page).getByText("속도", { exact: false }).count(), 0);
      await driver.emit("operation-complete", "readyToPlay");
      await panel(page).getByText("게임 시작").waitFor();
    });
  });

  test("Play re-checks and refuses when a newer version appeared", async () => {
    const scenario = signedIn("readyToPlay");
    scenario.answers.check_game_state = [ok("readyToPlay"), ok("updateRequired")];
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      await panel(page).getByText("게임 시작").click();
      await page.getByRole("alert").filter({ hasText: "최신 버전이 있습니다." }).waitFor();
      assert.ok(!(await driver.commands()).includes("launch_game"));
      await panel(page).getByText("업데이트", { exact: true }).waitFor();
    });
  });

  test("Play starts the game; a start failure shows the program's text in the toast", async () => {
    const scenario = signedIn("readyToPlay", { launch_game: [ok(null), fail("Emberwake.exe is missing")] });
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      await panel(page).getByText("게임 시작").click();
      await panel(page).getByText("실행 중", { exact: true }).waitFor();
      await driver.waitForListener("game-ended");
      await driver.emit("game-ended", "readyToPlay");
      await panel(page).getByText("게임 시작").click();
      await page.getByRole("alert").filter({ hasText: "Emberwake.exe is missing" }).waitFor();
      assert.equal((await driver.calls("launch_game")).length, 2);
    });
  });

  test("the user menu opens from the logo and signs out after confirmation", async () => {
    await withPage(signedIn("readyToPlay", { auth_logout: ok(null) }), async (driver) => {
      const { page } = driver;
      const logo = page.getByRole("button", { name: "User menu" });
      await logo.click();
      await page.getByRole("menuitem", { name: "런처 폴더 열기" }).waitFor();
      await driver.screenshot("home-user-menu");
      await logo.click();
      await page.locator(".dropdown-panel-wrapper:not(.open)").waitFor({ state: "attached" });
      await logo.click();
      await page.getByRole("menuitem", { name: "설정" }).waitFor();
      await page.getByText("커뮤니티 소식").click();
      await page.locator(".dropdown-panel-wrapper:not(.open)").waitFor({ state: "attached" });
      await logo.click();
      await page.getByRole("menuitem", { name: "로그아웃" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByText("로그아웃 하시겠습니까?").waitFor();
      await dialog.getByRole("button", { name: "로그아웃" }).click();
      await page.getByRole("heading", { name: "로그인" }).waitFor();
      await driver.waitForCall("auth_logout");
    });
  });

  test("the window buttons call window_control", async () => {
    await withPage(signedIn("readyToPlay"), async (driver) => {
      const { page } = driver;
      await page.getByRole("button", { name: "Minimize" }).click();
      await page.getByRole("button", { name: "Close" }).click();
      const actions = (await driver.waitForCall("window_control", 2)).map((call) => call.args.action);
      assert.deepEqual(actions, ["minimize", "close"]);
    });
  });
});

describe("install dialog", () => {
  const DRIVES = [
    ["Linux", "/", "/Larkmoor/Emberwake", "/Larkmoor/Emberwake"],
    ["Windows", "C:\\", "C:\\Larkmoor\\Emberwake", "C:\\"],
  ];
  for (const [system, drive, path, volume] of DRIVES) {
    test(`suggests an absolute folder on ${system} and installs there`, async () => {
      const scenario = signedIn("notInstalled", {
        get_os_drive: ok(drive),
        get_disk_free_space: ok({ freeBytes: 5 * 1024 ** 3, totalBytes: 100 * 1024 ** 3 }),
        install_game: hold(),
      });
      await withPage(scenario, async (driver) => {
        const { page } = driver;
        await panel(page).getByText("게임 설치").click();
        const dialog = page.getByRole("dialog");
        await page.waitForFunction((wanted) => document.querySelector("#lk-install-path")?.value === wanted, path);
        await dialog.getByText("20.00 GB").waitFor();
        await dialog.getByText("5.00 GB").waitFor();
        const [free] = await driver.calls("get_disk_free_space");
        assert.deepEqual(free.args, { path: volume });
        const confirm = dialog.getByRole("button", { name: "설치", exact: true });
        assert.equal(await confirm.isDisabled(), false, "less free space than needed does not block");
        await driver.screenshot(`install-dialog-${system.toLowerCase()}`);
        await confirm.click();
        const [install] = await driver.waitForCall("install_game");
        assert.deepEqual(install.args.request, { installPath: path, gameInfo: GAME_INFO });
        const saved = (await driver.calls("set_config")).map((call) => call.args.config);
        assert.deepEqual(saved, [{ ...CONFIG, defaultInstallPath: path }]);
        assert.equal(await page.getByRole("dialog").count(), 0);
        await driver.release("install_game", { value: "readyToPlay" });
        await panel(page).getByText("게임 시작").waitFor();
      });
    });
  }

  test("a stored folder with trailing separators and Browse with its own volume", async () => {
    const scenario = signedIn("notInstalled", {
      get_config: ok({ ...CONFIG, defaultInstallPath: "D:\\Games\\" }),
      get_os_drive: ok("C:\\"),
      get_disk_free_space: ok({ freeBytes: 1024 ** 3, totalBytes: 2 * 1024 ** 3 }),
      choose_install_path: [ok(null), ok("\\\\nas\\share\\Emberwake\\")],
      install_game: fail("operation cancelled"),
    });
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      await panel(page).getByText("게임 설치").click();
      await page.waitForFunction(() => document.querySelector("#lk-install-path")?.value === "D:\\Games");
      assert.deepEqual(
        (await driver.calls("get_disk_free_space")).map((call) => call.args.path),
        ["D:\\"],
      );
      const browse = page.getByRole("button", { name: "찾아보기" });
      await browse.click();
      await driver.waitForCall("choose_install_path");
      await browse.click();
      await page.waitForFunction(
        () => document.querySelector("#lk-install-path")?.value === "\\\\nas\\share\\Emberwake",
      );
      await driver.waitForCall("get_disk_free_space", 2);
      assert.equal((await driver.calls("get_disk_free_space"))[1].args.path, "\\\\nas\\share\\Emberwake");
      await page.getByRole("button", { name: "설치", exact: true }).click();
      await page.getByRole("alert").filter({ hasText: "설치가 취소되었습니다." }).waitFor();
    });
  });

  test("Browse opens one picker at a time, on the folder shown", async () => {
    const scenario = signedIn("notInstalled", {
      get_config: ok({ ...CONFIG, defaultInstallPath: "D:\\Games\\Emberwake" }),
      get_os_drive: ok("C:\\"),
      get_disk_free_space: ok({ freeBytes: 1024 ** 3, totalBytes: 2 * 1024 ** 3 }),
      choose_install_path: hold(),
    });
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      await panel(page).getByText("게임 설치").click();
      await page.waitForFunction(() => document.querySelector("#lk-install-path")?.value === "D:\\Games\\Emberwake");
      const browse = page.getByRole("button", { name: "찾아보기" });
      await browse.focus();
      await page.keyboard.press("Enter");
      await page.keyboard.press("Enter");
      await browse.dispatchEvent("click");
      const [picked] = await driver.waitForCall("choose_install_path");
      assert.deepEqual(picked.args, { currentPath: "D:\\Games\\Emberwake" });
      assert.equal(await browse.isDisabled(), true);
      assert.equal((await driver.calls("choose_install_path")).length, 1, "no second picker while one is open");
      assert.equal(await driver.release("choose_install_path", { value: "E:\\Other" }), true);
      await page.waitForFunction(() => document.querySelector("#lk-install-path")?.value === "E:\\Other");
      assert.equal(await browse.isDisabled(), false);
      await browse.click();
      const calls = await driver.waitForCall("choose_install_path", 2);
      assert.deepEqual(calls[1].args, { currentPath: "E:\\Other" });
    });
  });

  test("without a drive answer the folder stays empty and Install stays disabled", async () => {
    const scenario = signedIn("notInstalled", {
      get_os_drive: fail("no drive"),
      get_disk_free_space: ok({ freeBytes: 0, totalBytes: 0 }),
    });
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      await panel(page).getByText("게임 설치").click();
      await driver.waitForCall("get_os_drive");
      assert.equal(await page.locator("#lk-install-path").inputValue(), "");
      assert.equal(await page.getByRole("button", { name: "설치", exact: true }).isDisabled(), true);
      await page.getByRole("button", { name: "Close dialog" }).click();
      assert.equal(await page.getByRole("dialog").count(), 0);
    });
  });
});
