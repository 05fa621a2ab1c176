import { describe, expect, it } from "vitest";
import type { AuthSession } from "../src/api/types";
import { completeWebSignIn, runStartup, startupUpdateStep, type Screen, type StartupHost } from "../src/logic/startup";
import { fail, ok, scriptedApi, type Answer } from "./scriptedBridge";

const PROJECT_PAGE = "https://product.test/projects/emberwake";
const WEB_FAILED = "웹 로그인에 실패했습니다.";

interface Recorded {
  screen: Screen | null;
  bootError: string | null;
  session: AuthSession | null;
  sessionSet: boolean;
  authMode: string | null;
  homepageUrl: string | null;
  mode: string | null;
  korean: boolean;
}

function recordingHost(script: Record<string, Answer>) {
  const { api, bridge } = scriptedApi(script);
  const seen: Recorded = {
    screen: null,
    bootError: null,
    session: null,
    sessionSet: false,
    authMode: null,
    homepageUrl: null,
    mode: null,
    korean: false,
  };
  const host: StartupHost = {
    api,
    setBootError: (text) => (seen.bootError = text),
    setScreen: (screen) => (seen.screen = screen),
    setAuthMode: (mode) => (seen.authMode = mode),
    setHomepageUrl: (url) => (seen.homepageUrl = url),
    setSession: (session) => {
      seen.session = session;
      seen.sessionSet = true;
    },
    applyModeBackground: (mode) => (seen.mode = mode),
    showKorean: () => (seen.korean = true),
    webSignInFailedText: () => WEB_FAILED,
  };
  return { host, seen, bridge };
}

const NATIVE = ok({ mode: "live", authMode: "native", version: "2.0.14", homepageUrl: "https://site.test/p" });
const WEB = ok({ mode: "dev", authMode: "web-sso", version: "2.0.14", homepageUrl: "" });
const CONFIG = (autoLogin: boolean, language = "en") =>
  ok({
    language,
    autoLogin,
    autoStart: false,
    defaultInstallPath: "",
    downloadLimitMbps: 0,
    maxConcurrentDownloads: 1,
    minimizeToTray: true,
  });
const SESSION = { userId: "ann", displayName: "Ann", token: "t-1", provider: null };
const AUTH_OK = {
  success: true,
  userId: "ann",
  displayName: "Ann",
  token: "t-1",
  refreshToken: null,
  error: null,
  code: null,
};
const PENDING = { code: "c-1", isTest: true, provider: "quenby" };

interface Case {
  name: string;
  script: Record<string, Answer>;
  screen: Screen;
  bootError?: string | null;
  session?: Partial<AuthSession> | null;
  calls?: string[];
  notCalled?: string[];
}

const CASES: Case[] = [
  {
    name: "native, no auto login, no session: sign-in screen",
    script: { init_sdk: ok(null), get_build_identity: NATIVE, get_config: CONFIG(false), get_session: ok(null) },
    screen: "login",
    bootError: null,
    calls: ["init_sdk", "get_build_identity", "get_config", "get_session"],
    notCalled: ["auth_auto_login"],
  },
  {
    name: "native, existing session: home",
    script: { init_sdk: ok(null), get_build_identity: NATIVE, get_config: CONFIG(false), get_session: ok(SESSION) },
    screen: "home",
    session: SESSION,
  },
  {
    name: "failing SDK start only sets the boot error",
    script: {
      init_sdk: fail("sdk down"),
      get_build_identity: NATIVE,
      get_config: CONFIG(false),
      get_session: ok(null),
    },
    screen: "login",
    bootError: "SDK initialization failed",
  },
  {
    name: "SDK failure as an Error shows its message",
    script: {
      init_sdk: { call: () => Promise.reject(new Error("no runtime")) },
      get_build_identity: NATIVE,
      get_config: CONFIG(false),
      get_session: ok(null),
    },
    screen: "login",
    bootError: "no runtime",
  },
  {
    name: "auto login success: home without asking for the session",
    script: {
      init_sdk: ok(null),
      get_build_identity: NATIVE,
      get_config: CONFIG(true),
      auth_auto_login: ok(AUTH_OK),
      get_session: ok(null),
    },
    screen: "home",
    session: { userId: "ann", displayName: "Ann", token: "t-1" },
    notCalled: ["get_session"],
  },
  {
    name: "auto login without display name uses the user id",
    script: {
      init_sdk: ok(null),
      get_build_identity: NATIVE,
      get_config: CONFIG(true),
      auth_auto_login: ok({ ...AUTH_OK, displayName: null }),
    },
    screen: "home",
    session: { userId: "ann", displayName: "ann", token: "t-1" },
  },
  {
    name: "auto login answering the user 'user' counts as none",
    script: {
      init_sdk: ok(null),
      get_build_identity: NATIVE,
      get_config: CONFIG(true),
      auth_auto_login: ok({ ...AUTH_OK, userId: "user" }),
      get_session: ok(null),
    },
    screen: "login",
    bootError: null,
    calls: ["auth_auto_login", "get_session"],
  },
  {
    name: "auto login without token counts as none",
    script: {
      init_sdk: ok(null),
      get_build_identity: NATIVE,
      get_config: CONFIG(true),
      auth_auto_login: ok({ ...AUTH_OK, token: "" }),
      get_session: ok(SESSION),
    },
    screen: "home",
    session: SESSION,
  },
  {
    name: "auto login unsuccessful goes on silently",
    script: {
      init_sdk: ok(null),
      get_build_identity: NATIVE,
      get_config: CONFIG(true),
      auth_auto_login: ok({ ...AUTH_OK, success: false }),
      get_session: ok(null),
    },
    screen: "login",
    bootError: null,
  },
  {
    name: "auto login rejection sets the boot error and goes on",
    script: {
      init_sdk: ok(null),
      get_build_identity: NATIVE,
      get_config: CONFIG(true),
      auth_auto_login: fail("token expired"),
      get_session: ok(null),
    },
    screen: "login",
    bootError: "Auto login failed",
  },
  {
    name: "failing configuration: no auto login, session decides",
    script: { init_sdk: ok(null), get_build_identity: NATIVE, get_config: fail("bad json"), get_session: ok(null) },
    screen: "login",
    notCalled: ["auth_auto_login"],
  },
  {
    name: "failing configuration with a session: home",
    script: { init_sdk: ok(null), get_build_identity: NATIVE, get_config: fail("bad json"), get_session: ok(SESSION) },
    screen: "home",
  },
  {
    name: "failing identity: native review defaults",
    script: { init_sdk: ok(null), get_build_identity: fail("x"), get_config: CONFIG(false), get_session: ok(null) },
    screen: "login",
    notCalled: ["consume_pending_web_auth"],
  },
  {
    name: "failing session read counts as none",
    script: { init_sdk: ok(null), get_build_identity: NATIVE, get_config: CONFIG(false), get_session: fail("locked") },
    screen: "login",
    bootError: null,
  },
  {
    name: "web mode, nothing pending: sign-in screen, no auto login",
    script: {
      init_sdk: ok(null),
      get_build_identity: WEB,
      get_config: CONFIG(true),
      consume_pending_web_auth: ok(null),
    },
    screen: "login",
    notCalled: ["auth_auto_login", "get_session", "auth_web_token_login"],
  },
  {
    name: "web mode, consume rejects: sign-in screen",
    script: {
      init_sdk: ok(null),
      get_build_identity: WEB,
      get_config: CONFIG(false),
      consume_pending_web_auth: fail("x"),
    },
    screen: "login",
  },
  {
    name: "web mode, pending link signs in",
    script: {
      init_sdk: ok(null),
      get_build_identity: WEB,
      get_config: CONFIG(false),
      consume_pending_web_auth: ok(PENDING),
      auth_web_token_login: ok(AUTH_OK),
      get_session: ok(SESSION),
    },
    screen: "home",
    session: SESSION,
  },
];

describe("runStartup", () => {
  it.each(CASES)("$name", async (scenario) => {
    const { host, seen, bridge } = recordingHost(scenario.script);
    await runStartup(host, PROJECT_PAGE);
    expect(seen.screen).toBe(scenario.screen);
    expect(seen.korean).toBe(true);
    if (scenario.bootError !== undefined) expect(seen.bootError).toBe(scenario.bootError);
    if (scenario.session !== undefined) expect(seen.session).toEqual(scenario.session);
    const commands = bridge.commands();
    if (scenario.calls) expect(commands).toEqual(expect.arrayContaining(scenario.calls));
    for (const command of scenario.notCalled ?? []) expect(commands).not.toContain(command);
    expect(commands.indexOf("init_sdk")).toBe(0);
  });

  it("applies the identity: mode background, auth mode and homepage address", async () => {
    const { host, seen } = recordingHost({
      init_sdk: ok(null),
      get_build_identity: NATIVE,
      get_config: CONFIG(false),
      get_session: ok(null),
    });
    await runStartup(host, PROJECT_PAGE);
    expect(seen).toMatchObject({ mode: "live", authMode: "native", homepageUrl: "https://site.test/p" });
  });

  it("keeps the default homepage when the identity's is empty, and uses review defaults when it fails", async () => {
    const web = recordingHost({
      init_sdk: ok(null),
      get_build_identity: WEB,
      get_config: CONFIG(false),
      consume_pending_web_auth: ok(null),
    });
    await runStartup(web.host, PROJECT_PAGE);
    expect(web.seen.homepageUrl).toBeNull();
    const failing = recordingHost({
      init_sdk: ok(null),
      get_build_identity: fail("x"),
      get_config: CONFIG(false),
      get_session: ok(null),
    });
    await runStartup(failing.host, PROJECT_PAGE);
    expect(failing.seen).toMatchObject({ mode: "review", authMode: "native", homepageUrl: PROJECT_PAGE });
  });
});

describe("startupUpdateStep", () => {
  const check = (fields: object) => ({
    updateNeeded: false,
    networkError: false,
    requiresCleanInstall: false,
    localVersion: "2.0.14",
    ...fields,
  });
  it.each([
    ["rejected check goes on to sign-in", fail("offline"), "signIn"],
    ["network error stops at the update screen", ok(check({ networkError: true, updateNeeded: true })), "networkError"],
    ["nothing newer goes on to sign-in", ok(check({})), "signIn"],
    ["newer version asks first", ok(check({ updateNeeded: true, remoteVersion: "2.1.0" })), "prompt"],
    ["clean install asks first", ok(check({ updateNeeded: true, requiresCleanInstall: true })), "prompt"],
  ])("%s", async (_name, answer, kind) => {
    const { api } = scriptedApi({ check_launcher_update: answer });
    expect((await startupUpdateStep(api)).kind).toBe(kind);
  });
});

describe("completeWebSignIn", () => {
  const cases: { name: string; script: Record<string, Answer>; screen: Screen; bootError: string | null }[] = [
    {
      name: "success",
      script: { auth_web_token_login: ok(AUTH_OK), get_session: ok(SESSION) },
      screen: "home",
      bootError: null,
    },
    {
      name: "answer without token",
      script: { auth_web_token_login: ok({ ...AUTH_OK, token: null }) },
      screen: "login",
      bootError: WEB_FAILED,
    },
    {
      name: "answer with its own error",
      script: { auth_web_token_login: ok({ ...AUTH_OK, success: false, error: "ticket expired" }) },
      screen: "login",
      bootError: "ticket expired",
    },
    {
      name: "no session afterwards",
      script: { auth_web_token_login: ok(AUTH_OK), get_session: ok(null) },
      screen: "login",
      bootError: WEB_FAILED,
    },
    {
      name: "rejected login shows the translated text",
      script: { auth_web_token_login: fail("raw backend text") },
      screen: "login",
      bootError: WEB_FAILED,
    },
    {
      name: "rejected session read",
      script: { auth_web_token_login: ok(AUTH_OK), get_session: fail("x") },
      screen: "login",
      bootError: WEB_FAILED,
    },
  ];

  it.each(cases)("$name", async ({ script, screen, bootError }) => {
    const { host, seen, bridge } = recordingHost(script);
    await completeWebSignIn(host, { code: "c-1", isTest: true, provider: "quenby" });
    expect(seen.screen).toBe(screen);
    expect(seen.bootError).toBe(bootError);
    if (screen === "login") expect(seen).toMatchObject({ sessionSet: true, session: null });
    expect(bridge.calls[0]).toEqual({
      command: "auth_web_token_login",
      args: { request: { code: "c-1", isTest: true, provider: "quenby" } },
    });
  });

  it("sends a missing provider as null and drops unknown fields", async () => {
    const { host, bridge } = recordingHost({ auth_web_token_login: ok(AUTH_OK), get_session: ok(SESSION) });
    await completeWebSignIn(host, { code: "c", isTest: false, extra: 1 } as never);
    expect(bridge.calls[0].args).toEqual({ request: { code: "c", isTest: false, provider: null } });
  });
});
