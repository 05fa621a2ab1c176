// Addresses from remote data are opened only when they are absolute http or
// https addresses; anything else (javascript:, file:, relative paths) is refused.

export function isWebAddress(address: unknown): address is string {
  if (typeof address !== "string" || address !== address.trim() || address === "") return false;
  try {
    const url = new URL(address);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

export type Opener = (url: string) => Promise<unknown> | void;

/** Opens a web address through the shell; rejects for any other address. */
export async function openWebAddress(open: Opener, address: unknown): Promise<void> {
  if (!isWebAddress(address)) throw new Error(`refused to open address: ${String(address)}`);
  await open(address);
}
