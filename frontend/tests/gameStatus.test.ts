import { describe, expect, it } from "vitest";
import type { GameState, OperationProgress } from "../src/api/types";
import {
  currentFileOf,
  isOperationActive,
  panelControls,
  primaryLabelKey,
  progressPercent,
  statusTitleKey,
} from "../src/logic/gameStatus";

const progress = (phase: string, fields: Partial<OperationProgress> = {}): OperationProgress => ({
  phase,
  percentage: 42.5,
  currentFile: "  data/level1.pak ",
  speedBps: 1024,
  etaSeconds: 60,
  ...fields,
});

describe("progress", () => {
  it.each([
    [null, false, 0, ""],
    [progress("idle"), false, 0, ""],
    [progress("Cancelling"), false, 0, ""],
    [progress("downloading"), true, 43, "data/level1.pak"],
    [progress("EXTRACTING", { percentage: 99.4, currentFile: null }), true, 99, ""],
    [progress("checking", { percentage: 140 }), true, 100, "data/level1.pak"],
    [progress("verifying", { percentage: Number.NaN }), true, 0, "data/level1.pak"],
  ])("%j", (given, active, percent, file) => {
    expect(isOperationActive(given)).toBe(active);
    expect(progressPercent(given)).toBe(percent);
    expect(currentFileOf(given)).toBe(file);
  });
});

describe("labels", () => {
  it.each([
    ["notInstalled", null, "home.install", "status.notInstalled"],
    ["updateRequired", null, "home.update", "status.updateRequired"],
    ["running", null, "home.running", "status.running"],
    ["readyToPlay", null, "home.play", "status.upToDate"],
    ["maintenance", null, "home.play", "status.ready"],
    ["error", null, "home.play", "status.ready"],
    ["notInstalled", progress("downloading"), "home.install", "status.downloading"],
    ["notInstalled", progress("Extracting"), "home.install", "status.extracting"],
    ["readyToPlay", progress("checking"), "home.play", "status.checking"],
    ["readyToPlay", progress("patching"), "home.play", "status.processing"],
    ["updateRequired", progress("idle"), "home.update", "status.updateRequired"],
  ] as [GameState, OperationProgress | null, string, string][])("%s with %j", (state, given, primary, title) => {
    expect(primaryLabelKey(state)).toBe(primary);
    expect(statusTitleKey(state, given)).toBe(title);
  });
});

describe("panelControls", () => {
  it.each([
    [
      "notInstalled",
      null,
      false,
      { primaryDisabled: false, verifyDisabled: true, settingsDisabled: false, readyView: false },
    ],
    [
      "readyToPlay",
      null,
      false,
      { primaryDisabled: false, verifyDisabled: false, settingsDisabled: false, readyView: true },
    ],
    [
      "readyToPlay",
      null,
      true,
      { primaryDisabled: true, verifyDisabled: true, settingsDisabled: true, readyView: true },
    ],
    [
      "readyToPlay",
      progress("downloading"),
      true,
      { primaryDisabled: true, verifyDisabled: true, settingsDisabled: true, readyView: false },
    ],
    [
      "readyToPlay",
      progress("idle"),
      true,
      { primaryDisabled: true, verifyDisabled: true, settingsDisabled: true, readyView: true },
    ],
    ["running", null, false, { primaryDisabled: true, verifyDisabled: true, settingsDisabled: true, readyView: false }],
    [
      "updateRequired",
      null,
      false,
      { primaryDisabled: false, verifyDisabled: false, settingsDisabled: false, readyView: false },
    ],
  ] as [GameState, OperationProgress | null, boolean, object][])("%s, %j, busy %s", (state, given, busy, controls) => {
    expect(panelControls(state, given, busy)).toEqual(controls);
  });
});
