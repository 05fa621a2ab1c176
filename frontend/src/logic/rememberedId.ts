// The identifier the sign-in form remembers in the web view's storage. Only
// the trimmed identifier is kept; never the password.

export const REMEMBER_ID_KEY = "lk.rememberId";
export const SAVED_USER_ID_KEY = "lk.savedUserId";

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface RememberedId {
  remember: boolean;
  userId: string;
}

export function readRememberedId(storage: KeyValueStorage | null): RememberedId {
  try {
    const remember = storage?.getItem(REMEMBER_ID_KEY) === "true";
    const userId = remember ? (storage?.getItem(SAVED_USER_ID_KEY) ?? "") : "";
    return { remember, userId };
  } catch {
    return { remember: false, userId: "" };
  }
}

export function storeRememberedId(storage: KeyValueStorage | null, remember: boolean, userId: string): void {
  try {
    if (remember) {
      storage?.setItem(REMEMBER_ID_KEY, "true");
      storage?.setItem(SAVED_USER_ID_KEY, userId.trim());
    } else {
      storage?.removeItem(REMEMBER_ID_KEY);
      storage?.removeItem(SAVED_USER_ID_KEY);
    }
  } catch {
    // Storage may be unavailable or full; remembering is a convenience only.
  }
}

export function pageStorage(): KeyValueStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}
