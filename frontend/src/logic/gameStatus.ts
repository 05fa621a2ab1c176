import type { GameState, OperationProgress } from "../api/types";
import type { TranslationKey } from "../i18n/dictionaries/en";

// What the game status panel shows for a game state and the last progress.

export function isOperationActive(progress: OperationProgress | null): boolean {
  if (!progress) return false;
  const phase = String(progress.phase ?? "").toLowerCase();
  return phase !== "idle" && phase !== "cancelling";
}

export function progressPercent(progress: OperationProgress | null): number {
  if (!progress || !isOperationActive(progress)) return 0;
  const value = Math.round(Number(progress.percentage));
  return Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 0;
}

export function currentFileOf(progress: OperationProgress | null): string {
  if (!progress || !isOperationActive(progress)) return "";
  return (progress.currentFile ?? "").trim();
}

export function primaryLabelKey(state: GameState): TranslationKey {
  switch (state) {
    case "notInstalled":
      return "home.install";
    case "updateRequired":
      return "home.update";
    case "running":
      return "home.running";
    default:
      return "home.play";
  }
}

const PHASE_TITLES: Record<string, TranslationKey> = {
  extracting: "status.extracting",
  checking: "status.checking",
  downloading: "status.downloading",
};

const STATE_TITLES: Partial<Record<GameState, TranslationKey>> = {
  updateRequired: "status.updateRequired",
  notInstalled: "status.notInstalled",
  running: "status.running",
  readyToPlay: "status.upToDate",
};

export function statusTitleKey(state: GameState, progress: OperationProgress | null): TranslationKey {
  if (progress && isOperationActive(progress)) {
    return PHASE_TITLES[String(progress.phase).toLowerCase()] ?? "status.processing";
  }
  return STATE_TITLES[state] ?? "status.ready";
}

export interface PanelControls {
  primaryDisabled: boolean;
  verifyDisabled: boolean;
  settingsDisabled: boolean;
  readyView: boolean;
}

export function panelControls(state: GameState, progress: OperationProgress | null, busy: boolean): PanelControls {
  const running = state === "running";
  return {
    primaryDisabled: busy || running,
    verifyDisabled: busy || running || state === "notInstalled",
    settingsDisabled: busy || running,
    readyView: !isOperationActive(progress) && state === "readyToPlay",
  };
}
