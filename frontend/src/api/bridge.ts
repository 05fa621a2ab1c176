// The shell injects `window.lk` before the page's scripts run. It is the page's
// only channel to the launcher program.

export type Unlisten = () => void;

export interface Bridge {
  /** Resolves with the command's JSON answer; rejects with the program's error text. */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to a named event; the handler receives the payload. */
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
  /** Opens an http or https address in the user's browser. */
  open(url: string): Promise<unknown> | void;
}

declare global {
  interface Window {
    lk?: Bridge;
  }
}

const missingBridge: Bridge = {
  invoke: (command) => Promise.reject(`launcher bridge unavailable: ${command}`),
  listen: () => () => {},
  open: () => Promise.reject("launcher bridge unavailable"),
};

export function shellBridge(): Bridge {
  return typeof window !== "undefined" && window.lk ? window.lk : missingBridge;
}
