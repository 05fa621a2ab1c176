import { describe, expect, it } from "vitest";
import { createLauncherEvents, EVENT_TABLE } from "../src/api/events";
import { COMMAND_TABLE, createLauncherApi } from "../src/api/launcherApi";
import type { GameState } from "../src/api/types";
import { playGame, refreshGame } from "../src/logic/gameActions";
import { fail, ok, scriptedApi, scriptedBridge } from "./scriptedBridge";

describe("LauncherApi", () => {
  it("has 35 methods and never asks for the operation state", () => {
    const commands = Object.values(COMMAND_TABLE).map(([command]) => command);
    expect(commands).toHaveLength(35);
    expect(new Set(commands).size).toBe(35);
    expect(commands).not.toContain("get_operation_state");
  });

  it.each([
    ["getConfig", [], "get_config", {}],
    ["setConfig", [{ language: "ko" }], "set_config", { config: { language: "ko" } }],
    ["setDebugEnabled", [true], "set_debug_enabled", { enabled: true }],
    ["authLogin", [{ id: "a" }], "auth_login", { request: { id: "a" } }],
    ["applyLauncherUpdate", [{ updateNeeded: true }], "apply_launcher_update", { check: { updateNeeded: true } }],
    ["fetchHomepageContent", ["emberwake"], "fetch_homepage_content", { gameId: "emberwake" }],
    ["getDiskFreeSpace", ["D:\\"], "get_disk_free_space", { path: "D:\\" }],
    ["chooseInstallPath", ["D:\\Games"], "choose_install_path", { currentPath: "D:\\Games" }],
    ["installGame", [{ installPath: "/g" }], "install_game", { request: { installPath: "/g" } }],
    ["setGameLanguage", ["ko"], "set_game_language", { language: "ko" }],
    ["windowControl", ["minimize"], "window_control", { action: "minimize" }],
    ["cancelGameOperation", [], "cancel_game_operation", {}],
  ])("%s sends %s", async (method, args, command, sent) => {
    const bridge = scriptedBridge({ [command]: ok("answer") });
    const api = createLauncherApi(bridge) as unknown as Record<string, (...values: unknown[]) => Promise<unknown>>;
    expect(await api[method](...args)).toBe("answer");
    expect(bridge.calls).toEqual([{ command, args: sent }]);
  });

  it("passes a rejection text through unchanged", async () => {
    const { api } = scriptedApi({ launch_game: fail("game already running") });
    await expect(api.launchGame()).rejects.toBe("game already running");
  });

  it("subscribes each event by its name and unsubscribes", () => {
    const listened: string[] = [];
    const stopped: string[] = [];
    const events = createLauncherEvents({
      ...scriptedBridge({}),
      listen: (event) => {
        listened.push(event);
        return () => stopped.push(event);
      },
    });
    for (const name of Object.keys(EVENT_TABLE) as (keyof typeof EVENT_TABLE)[]) events[name](() => {})();
    expect(listened).toEqual(Object.values(EVENT_TABLE));
    expect(stopped).toEqual(listened);
  });
});

function record() {
  const seen: { info: unknown; states: GameState[] } = { info: null, states: [] };
  return {
    seen,
    record: {
      setGameInfo: (info: unknown) => (seen.info = info),
      setGameState: (state: GameState) => seen.states.push(state),
    },
  };
}

describe("game actions", () => {
  const INFO = { gameTitle: "EMBERWAKE", version: "1.2.3", uncompressedSizeMB: 100 };

  it.each([
    ["both answer", { fetch_game_info: ok(INFO), check_game_state: ok("readyToPlay") }, INFO, ["readyToPlay"]],
    ["info fails", { fetch_game_info: fail("x"), check_game_state: ok("readyToPlay") }, null, ["notInstalled"]],
    ["state fails keeps old info", { fetch_game_info: ok(INFO), check_game_state: fail("x") }, null, ["notInstalled"]],
  ])("refresh: %s", async (_name, script, info, states) => {
    const { api } = scriptedApi(script);
    const { seen, record: target } = record();
    await refreshGame(api, target);
    expect(seen.info).toEqual(info);
    expect(seen.states).toEqual(states);
  });

  it.each([
    ["still current", "readyToPlay", ok(null), "launched", true],
    ["changed remotely", "updateRequired", ok(null), "updateAvailable", false],
    ["under maintenance", "maintenance", ok(null), "notReady", false],
    ["offline re-check still starts", null, ok(null), "launched", true],
    ["start fails", "readyToPlay", fail("exe missing"), "failed", true],
  ] as const)("play: %s", async (_name, state, launch, kind, launched) => {
    const { api, bridge } = scriptedApi({
      fetch_game_info: ok(INFO),
      check_game_state: state ? ok(state) : fail("offline"),
      launch_game: launch,
    });
    const { seen, record: target } = record();
    const outcome = await playGame(api, target);
    expect(outcome.kind).toBe(kind);
    expect(bridge.commands().includes("launch_game")).toBe(launched);
    expect(seen.states.at(-1) === "running").toBe(kind === "launched");
  });
});
