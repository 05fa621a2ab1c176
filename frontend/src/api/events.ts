import type { Bridge, Unlisten } from "./bridge";
import type { GameState, LauncherUpdateProgress, OperationProgress } from "./types";

/** Subscriptions to the launcher's events; each returns its unsubscribe function. */
export interface LauncherEvents {
  onOperationStateUpdate(handler: (progress: OperationProgress) => void): Unlisten;
  onOperationComplete(handler: (state: GameState) => void): Unlisten;
  onOperationError(handler: (error: string) => void): Unlisten;
  onGameEnded(handler: (state: GameState) => void): Unlisten;
  onWebAuthReceived(handler: () => void): Unlisten;
  onWebAuthError(handler: (error: string) => void): Unlisten;
  onLauncherUpdateProgress(handler: (progress: LauncherUpdateProgress) => void): Unlisten;
}

export const EVENT_TABLE: Record<keyof LauncherEvents, string> = {
  onOperationStateUpdate: "operation-state-update",
  onOperationComplete: "operation-complete",
  onOperationError: "operation-error",
  onGameEnded: "game-ended",
  onWebAuthReceived: "web-auth-received",
  onWebAuthError: "web-auth-error",
  onLauncherUpdateProgress: "launcher-update-progress",
};

export function createLauncherEvents(bridge: Bridge): LauncherEvents {
  const subscriptions = Object.entries(EVENT_TABLE).map(([name, event]) => [
    name,
    (handler: (payload: unknown) => void) => bridge.listen(event, handler),
  ]);
  return Object.fromEntries(subscriptions) as LauncherEvents;
}
