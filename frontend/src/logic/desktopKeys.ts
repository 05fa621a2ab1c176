// Browser keys that would make the page behave like a web site (reload,
// find, print, view source, save). F12 stays for the developer tools.

const BLOCKED_FUNCTION_KEYS = new Set(["F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11"]);
const BLOCKED_COMMAND_LETTERS = new Set(["f", "g", "r", "p", "u", "s"]);

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
}

export function isBlockedKey(press: KeyPress): boolean {
  if (BLOCKED_FUNCTION_KEYS.has(press.key)) return true;
  return (press.ctrlKey || press.metaKey) && BLOCKED_COMMAND_LETTERS.has(press.key.toLowerCase());
}
