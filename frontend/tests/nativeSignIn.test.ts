import { afterEach, describe, expect, it, vi } from "vitest";
import { LOGIN_TIMEOUT_MESSAGE, nativeSignIn, type SignInOutcome } from "../src/logic/nativeSignIn";
import { readRememberedId, storeRememberedId, type KeyValueStorage } from "../src/logic/rememberedId";
import { fail, ok, scriptedApi, type Answer } from "./scriptedBridge";

const TEXTS = { required: "required!", failed: "failed!" };
const ANSWER = {
  success: true,
  userId: "ann",
  displayName: "Ann",
  token: "t",
  refreshToken: null,
  error: null,
  code: null,
};

const CASES: [string, string, string, Answer | null, SignInOutcome][] = [
  ["blank identifier", "   ", "pw", null, { kind: "error", text: "required!" }],
  ["blank password", "ann", "  ", null, { kind: "error", text: "required!" }],
  [
    "success",
    "ann",
    "pw",
    ok(ANSWER),
    { kind: "signedIn", session: { userId: "ann", displayName: "Ann", token: "t" } },
  ],
  [
    "success without name or token",
    "ann",
    "pw",
    ok({ ...ANSWER, displayName: null, token: null }),
    { kind: "signedIn", session: { userId: "ann", displayName: "ann", token: "" } },
  ],
  [
    "consent code with address",
    "kid",
    "pw",
    ok({ ...ANSWER, success: false, userId: null, code: 100029, error: "https://consent.test/x" }),
    { kind: "consent", url: "https://consent.test/x" },
  ],
  [
    "consent code without address",
    "kid",
    "pw",
    ok({ ...ANSWER, success: false, userId: null, code: 100029, error: null }),
    { kind: "error", text: "failed!" },
  ],
  [
    "unsuccessful with error text",
    "ann",
    "pw",
    ok({ ...ANSWER, success: false, error: "wrong password" }),
    { kind: "error", text: "wrong password" },
  ],
  ["success without user id", "ann", "pw", ok({ ...ANSWER, userId: null }), { kind: "error", text: "failed!" }],
  [
    "rejection shows the translated text, not the program's",
    "ann",
    "pw",
    fail("internal: db down"),
    { kind: "error", text: "failed!" },
  ],
];

describe("nativeSignIn", () => {
  afterEach(() => vi.useRealTimers());

  it.each(CASES)("%s", async (_name, id, password, answer, outcome) => {
    const { api, bridge } = scriptedApi(answer ? { auth_login: answer } : {});
    expect(await nativeSignIn(api, { id, password, autoLogin: false }, TEXTS)).toEqual(outcome);
    expect(bridge.calls).toHaveLength(answer ? 1 : 0);
  });

  it("sends the identifier and password as typed, with platform 3", async () => {
    const { api, bridge } = scriptedApi({ auth_login: ok(ANSWER) });
    await nativeSignIn(api, { id: "  ann ", password: " pw ", autoLogin: true }, TEXTS);
    expect(bridge.calls[0]).toEqual({
      command: "auth_login",
      args: { request: { loginPlatform: 3, id: "  ann ", password: " pw ", autoLogin: true } },
    });
  });

  it("gives up after the time-out and ignores a late answer", async () => {
    vi.useFakeTimers();
    let answer: (value: unknown) => void = () => {};
    const { api } = scriptedApi({ auth_login: { call: () => new Promise((resolve) => (answer = resolve)) } });
    const attempt = nativeSignIn(api, { id: "ann", password: "pw", autoLogin: false }, TEXTS, 30_000);
    await vi.advanceTimersByTimeAsync(29_999);
    let settled = false;
    void attempt.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await attempt).toEqual({ kind: "error", text: LOGIN_TIMEOUT_MESSAGE });
    answer(ANSWER);
    expect(await attempt).toEqual({ kind: "error", text: LOGIN_TIMEOUT_MESSAGE });
  });
});

function memoryStorage(initial: Record<string, string> = {}): KeyValueStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (key) => (key in data ? data[key] : null),
    setItem: (key, value) => void (data[key] = value),
    removeItem: (key) => void delete data[key],
  };
}

describe("remembered identifier", () => {
  it.each([
    [{}, { remember: false, userId: "" }],
    [
      { "lk.rememberId": "true", "lk.savedUserId": "ann" },
      { remember: true, userId: "ann" },
    ],
    [
      { "lk.rememberId": "TRUE", "lk.savedUserId": "ann" },
      { remember: false, userId: "" },
    ],
    [{ "lk.rememberId": "true" }, { remember: true, userId: "" }],
    [{ "lk.savedUserId": "ann" }, { remember: false, userId: "" }],
  ])("reads %j", (stored, expected) => {
    expect(readRememberedId(memoryStorage(stored))).toEqual(expected);
  });

  it("keeps the trimmed identifier only, and forgets both keys when off", () => {
    const storage = memoryStorage({ other: "x" });
    storeRememberedId(storage, true, "  ann  ");
    expect(storage.data).toEqual({ other: "x", "lk.rememberId": "true", "lk.savedUserId": "ann" });
    storeRememberedId(storage, false, "ann");
    expect(storage.data).toEqual({ other: "x" });
  });

  it("ignores storage that throws", () => {
    const broken: KeyValueStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    };
    expect(readRememberedId(broken)).toEqual({ remember: false, userId: "" });
    expect(() => storeRememberedId(broken, true, "ann")).not.toThrow();
    expect(readRememberedId(null)).toEqual({ remember: false, userId: "" });
  });
});
