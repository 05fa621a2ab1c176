import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useHarness } from "./harness.mjs";
import { AUTH_OK, fail, hold, ok, SESSION, signedOut } from "./scenarios.mjs";

const withPage = useHarness();

const WEB_IDENTITY = ok({
  mode: "live",
  authMode: "web-sso",
  version: "2.0.14",
  homepageUrl: "https://larkmoor.test/projects/emberwake",
});
const PENDING = { code: "one-time-code", isTest: false, provider: "quenby" };

async function fillForm(page, id, password) {
  await page.locator("#username").fill(id);
  await page.locator("#password").fill(password);
}

async function submitForm(page, id, password) {
  await fillForm(page, id, password);
  await page.getByRole("button", { name: "로그인", exact: true }).click();
}

const consentAnswer = (address) => ok({ ...AUTH_OK, success: false, userId: null, code: 100029, error: address });

describe("native sign-in", () => {
  test("signs in, remembers the trimmed identifier and shows the home screen", async () => {
    await withPage(signedOut({ auth_login: ok(AUTH_OK) }), async (driver) => {
      const { page } = driver;
      await page.getByRole("heading", { name: "로그인" }).waitFor();
      const password = page.locator("#password");
      assert.equal(await password.getAttribute("type"), "password");
      // A password manager fills the sign-in only from these two tokens.
      assert.equal(await page.locator("#username").getAttribute("autocomplete"), "username");
      assert.equal(await password.getAttribute("autocomplete"), "current-password");
      await fillForm(page, "  ember01 ", "s3cret pass");
      await page.getByRole("button", { name: "비밀번호 보기" }).click();
      assert.equal(await password.getAttribute("type"), "text");
      await page.getByRole("button", { name: "비밀번호 숨기기" }).click();
      await page.getByLabel("아이디 저장").check();
      await driver.screenshot("login");
      const fonts = await page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts]
          .filter((face) => face.status === "loaded")
          .map((face) => `${face.family} ${face.weight}`);
      });
      assert.ok(fonts.includes("Raleway 700"), `bundled fonts loaded offline: ${fonts}`);
      await page.locator("#password").press("Enter");
      await page.getByRole("button", { name: "게임 시작" }).waitFor();
      const [login] = await driver.calls("auth_login");
      assert.deepEqual(login.args.request, {
        loginPlatform: 3,
        id: "  ember01 ",
        password: "s3cret pass",
        autoLogin: false,
      });
      const stored = await page.evaluate(() => ({ ...localStorage }));
      assert.deepEqual(stored, { "lk.rememberId": "true", "lk.savedUserId": "ember01" });
    });
  });

  test("a remembered identifier is filled in; signing in with Remember ID off forgets it", async () => {
    await withPage(signedOut({ auth_login: ok(AUTH_OK) }), async (driver) => {
      const { page } = driver;
      await page.evaluate(() => {
        localStorage.setItem("lk.rememberId", "true");
        localStorage.setItem("lk.savedUserId", "saved-user");
      });
      await page.reload();
      await page.waitForFunction(() => document.querySelector("#username")?.value === "saved-user");
      assert.equal(await page.locator("#username").inputValue(), "saved-user");
      assert.equal(await page.getByLabel("아이디 저장").isChecked(), true);
      await page.getByLabel("아이디 저장").uncheck();
      await page.locator("#password").fill("pw");
      await page.getByRole("button", { name: "로그인", exact: true }).click();
      await page.getByRole("button", { name: "게임 시작" }).waitFor();
      assert.deepEqual(await page.evaluate(() => ({ ...localStorage })), {});
    });
  });

  const FAILURES = [
    ["blank fields are refused without asking the program", null, "  ", "아이디와 비밀번호를 입력해주세요.", false],
    [
      "a command rejection shows the translated text",
      fail("db connection refused"),
      "pw",
      "로그인에 실패했습니다.",
      true,
    ],
    [
      "an unsuccessful answer shows its own error",
      ok({ ...AUTH_OK, success: false, userId: null, error: "비밀번호가 틀렸습니다." }),
      "pw",
      "비밀번호가 틀렸습니다.",
      true,
    ],
    ["the consent code without address is a plain failure", consentAnswer(null), "pw", "로그인에 실패했습니다.", true],
  ];
  for (const [name, answer, password, toast, asked] of FAILURES) {
    test(name, async () => {
      await withPage(signedOut(answer ? { auth_login: answer } : {}), async (driver) => {
        const { page } = driver;
        await submitForm(page, "ember01", password);
        await page.getByRole("alert").filter({ hasText: toast }).waitFor();
        assert.equal((await driver.calls("auth_login")).length, asked ? 1 : 0);
        assert.equal(await page.getByRole("dialog").count(), 0);
        assert.equal(await page.locator("#username").inputValue(), "ember01", "the form stays filled");
      });
    });
  }

  test("the button shows the loading label while the call runs", async () => {
    await withPage(signedOut({ auth_login: hold() }), async (driver) => {
      const { page } = driver;
      await submitForm(page, "ember01", "pw");
      const loading = page.getByRole("button", { name: "로그인 중..." });
      await loading.waitFor();
      assert.equal(await loading.isDisabled(), true);
      await driver.release("auth_login", { value: AUTH_OK });
      await page.getByRole("button", { name: "게임 시작" }).waitFor();
    });
  });

  test("the guardian-consent answer opens the consent dialog, which opens the address", async () => {
    await withPage(
      signedOut({ auth_login: consentAnswer("https://consent.larkmoor.test/start?u=1") }),
      async (driver) => {
        const { page } = driver;
        await submitForm(page, "kid", "pw");
        const dialog = page.getByRole("dialog");
        await dialog.getByText("보호자 동의 필요").waitFor();
        assert.equal(await page.locator(".lk-vexa-error-toast").count(), 0);
        await driver.screenshot("login-consent");
        await dialog.getByRole("button", { name: "동의하러가기" }).click();
        await page.waitForFunction(() => window.__lk.state.opened.length === 1);
        assert.deepEqual(await driver.opened(), ["https://consent.larkmoor.test/start?u=1"]);
        assert.equal(await page.getByRole("dialog").count(), 0);
      },
    );
  });

  test("a consent 'address' that is not http(s) is not opened and is shown as text", async () => {
    await withPage(signedOut({ auth_login: consentAnswer("javascript:alert(1)") }), async (driver) => {
      const { page } = driver;
      await submitForm(page, "kid", "pw");
      await page.getByRole("button", { name: "동의하러가기" }).click();
      await page.getByRole("alert").filter({ hasText: "javascript:alert(1)" }).waitFor();
      assert.deepEqual(await driver.opened(), []);
    });
  });
});

describe("web sign-in", () => {
  test("waits for the link, signs in when it arrives and opens the two sites", async () => {
    const scenario = signedOut({
      get_build_identity: WEB_IDENTITY,
      consume_pending_web_auth: [ok(null), ok(null), ok(PENDING), ok(null)],
      auth_web_token_login: ok(AUTH_OK),
    });
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      await page.getByText("웹에서 게임 시작을 누르면 자동으로 로그인됩니다.").waitFor();
      await driver.screenshot("login-web");
      await page.getByRole("button", { name: "Larkmoor 홈페이지로 이동" }).click();
      await page.getByRole("button", { name: "퀜비 홈페이지로 이동" }).click();
      assert.deepEqual(await driver.opened(), [
        "https://larkmoor.test/projects/emberwake",
        "https://quenby.example/projects/emberwake",
      ]);
      await driver.waitForListener("web-auth-received");
      await driver.setAnswer("get_session", ok(SESSION));
      await driver.emit("web-auth-received", true);
      await page.getByRole("button", { name: "게임 시작" }).waitFor();
      const [login] = await driver.calls("auth_web_token_login");
      assert.deepEqual(login.args, { request: PENDING });
    });
  });

  test("a link error shows the invalid-link text, and a failed sign-in its error line", async () => {
    const scenario = signedOut({
      get_build_identity: WEB_IDENTITY,
      consume_pending_web_auth: ok(null),
      auth_web_token_login: ok({ ...AUTH_OK, success: false, error: "ticket expired" }),
    });
    await withPage(scenario, async (driver) => {
      const { page } = driver;
      await driver.waitForListener("web-auth-error");
      await driver.emit("web-auth-error", "");
      await page.getByText("유효하지 않은 로그인 링크입니다.").waitFor();
      await driver.setAnswer("consume_pending_web_auth", [ok(PENDING), ok(null)]);
      await driver.emit("web-auth-received", true);
      await page.getByText("ticket expired").waitFor();
      await page.getByRole("button", { name: "Larkmoor 홈페이지로 이동" }).waitFor();
    });
  });

  test("a web sign-in whose session read answers nothing fails", async () => {
    const scenario = signedOut({
      get_build_identity: WEB_IDENTITY,
      consume_pending_web_auth: [ok(PENDING), ok(null)],
      auth_web_token_login: ok(AUTH_OK),
      get_session: ok(null),
    });
    await withPage(scenario, async (driver) => {
      await driver.page.getByText("웹 로그인에 실패했습니다.").waitFor();
    });
  });
});
