import type { Bridge } from "../src/api/bridge";
import { createLauncherApi, type LauncherApi } from "../src/api/launcherApi";

/** One scripted answer: a value to resolve with, a rejection, or a function of the arguments. */
export type Answer = { value: unknown } | { reject: unknown } | { call: (args: Record<string, unknown>) => unknown };

export const ok = (value: unknown): Answer => ({ value });
export const fail = (reason: unknown): Answer => ({ reject: reason });

export interface ScriptedBridge extends Bridge {
  calls: { command: string; args: Record<string, unknown> }[];
  commands(): string[];
}

/** A bridge that answers commands from a script; an unscripted command rejects. */
export function scriptedBridge(script: Record<string, Answer>): ScriptedBridge {
  const calls: ScriptedBridge["calls"] = [];
  return {
    calls,
    commands: () => calls.map((call) => call.command),
    invoke(command, args = {}) {
      calls.push({ command, args });
      const answer = script[command];
      if (!answer) return Promise.reject(`unscripted command ${command}`);
      if ("reject" in answer) return Promise.reject(answer.reject);
      if ("call" in answer) return Promise.resolve().then(() => answer.call(args));
      return Promise.resolve(answer.value);
    },
    listen: () => () => {},
    open: () => Promise.resolve(),
  };
}

export function scriptedApi(script: Record<string, Answer>): { api: LauncherApi; bridge: ScriptedBridge } {
  const bridge = scriptedBridge(script);
  return { api: createLauncherApi(bridge), bridge };
}
