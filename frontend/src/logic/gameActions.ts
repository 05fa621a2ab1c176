import type { LauncherApi } from "../api/launcherApi";
import type { GameInfo, GameState } from "../api/types";

/** Where the home screen keeps the game's information and state. */
export interface GameRecord {
  setGameInfo(info: GameInfo): void;
  setGameState(state: GameState): void;
}

/** Fetches the game's information and then its state, and stores both. */
async function fetchGame(api: LauncherApi, record: GameRecord): Promise<GameState> {
  const info = await api.fetchGameInfo();
  const state = await api.checkGameState();
  record.setGameInfo(info);
  record.setGameState(state);
  return state;
}

/** The same; a failure reads as not installed and keeps the old information. */
export async function refreshGame(api: LauncherApi, record: GameRecord): Promise<void> {
  try {
    await fetchGame(api, record);
  } catch {
    record.setGameState("notInstalled");
  }
}

export type PlayOutcome =
  { kind: "launched" } | { kind: "updateAvailable" } | { kind: "notReady" } | { kind: "failed"; failure: unknown };

/**
 * "Play": checks once more that the installed version is still current, then
 * starts the game. A re-check that cannot reach the server does not stop it.
 */
export async function playGame(api: LauncherApi, record: GameRecord): Promise<PlayOutcome> {
  try {
    const state = await fetchGame(api, record);
    if (state === "updateRequired") return { kind: "updateAvailable" };
    if (state !== "readyToPlay") return { kind: "notReady" };
  } catch {
    // Offline: start what is installed.
  }
  try {
    await api.launchGame();
    record.setGameState("running");
    return { kind: "launched" };
  } catch (failure) {
    return { kind: "failed", failure };
  }
}
