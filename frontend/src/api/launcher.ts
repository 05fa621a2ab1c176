import { shellBridge, type Bridge } from "./bridge";
import { createLauncherEvents } from "./events";
import { createLauncherApi } from "./launcherApi";
import { openWebAddress } from "../logic/links";

// Looks the shell's bridge up on every call, so bindings made at load time
// always reach the bridge the shell installed.
const liveBridge: Bridge = {
  invoke: (command, args) => shellBridge().invoke(command, args),
  listen: (event, handler) => shellBridge().listen(event, handler),
  open: (url) => shellBridge().open(url),
};

export const api = createLauncherApi(liveBridge);
export const events = createLauncherEvents(liveBridge);

/** Opens a web address in the user's browser; rejects for anything that is not http(s). */
export function openExternal(address: unknown): Promise<void> {
  return openWebAddress(liveBridge.open, address);
}

/** The same, for places where a failure to open is of no interest. */
export function openExternalQuietly(address: unknown): void {
  openExternal(address).catch(() => {});
}
