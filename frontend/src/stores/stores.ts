import type { AuthSession, GameInfo, GameState, OperationProgress } from "../api/types";
import { createStore } from "./store";

export const sessionStore = createStore({ session: null as AuthSession | null });

export function setSession(session: AuthSession | null): void {
  sessionStore.set({ session });
}

export const gameStore = createStore({
  gameInfo: null as GameInfo | null,
  gameState: "notInstalled" as GameState,
});

export function setGameInfo(gameInfo: GameInfo | null): void {
  gameStore.set({ gameInfo });
}

export function setGameState(gameState: GameState): void {
  gameStore.set({ gameState });
}

export const progressStore = createStore({
  progress: null as OperationProgress | null,
  isActive: false,
});

export function setProgress(progress: OperationProgress | null): void {
  progressStore.set({ progress, isActive: progress !== null });
}

export function resetProgress(): void {
  progressStore.set({ progress: null, isActive: false });
}
