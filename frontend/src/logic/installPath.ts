// Install folder suggestion. The drive text comes from the program ("C:\" on
// Windows, "/" on Linux) and decides which separator the page writes.

const MODE_FOLDERS: Record<string, string> = { live: "Emberwake", dev: "Emberwake_Dev" };
const OTHER_MODE_FOLDER = "Emberwake_Review";

export function separatorOf(drive: string): "\\" | "/" {
  return drive.includes("\\") || /^[A-Za-z]:$/.test(drive) ? "\\" : "/";
}

function endsWithSeparator(path: string): boolean {
  return path.endsWith("\\") || path.endsWith("/");
}

/** "C:\" in live mode -> "C:\Larkmoor\Emberwake"; "/" -> "/Larkmoor/Emberwake". */
export function suggestedInstallPath(drive: string, mode: string): string {
  const separator = separatorOf(drive);
  const root = endsWithSeparator(drive) ? drive : drive + separator;
  const modeFolder = MODE_FOLDERS[mode] ?? OTHER_MODE_FOLDER;
  return `${root}Larkmoor${separator}${modeFolder}`;
}

/**
 * Drops trailing "\" and "/". A bare root keeps its separator ("/" and "C:\"
 * stay as they are), so a stored root never becomes an empty or relative path.
 */
export function withoutTrailingSeparators(path: string): string {
  const stripped = path.replace(/[\\/]+$/, "");
  if (stripped === "" && path !== "") return path.slice(0, 1);
  if (/^[A-Za-z]:$/.test(stripped) && stripped !== path) return stripped + path.charAt(2);
  return stripped;
}

/** "D:\Games" -> "D:\"; any other path (network paths, Linux paths) is asked whole. */
export function volumeRoot(path: string): string {
  return /^[A-Za-z]:\\/.test(path) ? path.slice(0, 3) : path;
}

/** The folder the install dialog opens with: the stored default, else the suggestion. */
export function initialInstallPath(storedFolder: string, drive: string, mode: string): string {
  const stored = storedFolder.trim();
  return stored ? withoutTrailingSeparators(stored) : suggestedInstallPath(drive, mode);
}
