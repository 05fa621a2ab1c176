import { describe, expect, it } from "vitest";
import {
  initialInstallPath,
  suggestedInstallPath,
  volumeRoot,
  withoutTrailingSeparators,
} from "../src/logic/installPath";

describe("suggestedInstallPath", () => {
  it.each([
    ["C:\\", "live", "C:\\Larkmoor\\Emberwake"],
    ["C:\\", "dev", "C:\\Larkmoor\\Emberwake_Dev"],
    ["C:\\", "review", "C:\\Larkmoor\\Emberwake_Review"],
    ["C:\\", "staging", "C:\\Larkmoor\\Emberwake_Review"],
    ["D:", "live", "D:\\Larkmoor\\Emberwake"],
    ["E:/", "live", "E:/Larkmoor/Emberwake"],
    ["/", "live", "/Larkmoor/Emberwake"],
    ["/", "dev", "/Larkmoor/Emberwake_Dev"],
    ["/", "", "/Larkmoor/Emberwake_Review"],
    ["/mnt/games", "live", "/mnt/games/Larkmoor/Emberwake"],
  ])("drive %j in mode %j -> %j", (drive, mode, path) => {
    expect(suggestedInstallPath(drive, mode)).toBe(path);
  });
});

describe("withoutTrailingSeparators", () => {
  it.each([
    ["D:\\Games\\", "D:\\Games"],
    ["D:\\Games\\\\//", "D:\\Games"],
    ["/home/ann/Games/", "/home/ann/Games"],
    ["\\\\server\\share\\", "\\\\server\\share"],
    ["C:\\", "C:\\"],
    ["C:\\\\", "C:\\"],
    ["/", "/"],
    ["///", "/"],
    ["D:\\Games", "D:\\Games"],
    ["", ""],
  ])("%j -> %j", (path, stripped) => {
    expect(withoutTrailingSeparators(path)).toBe(stripped);
  });
});

describe("volumeRoot", () => {
  it.each([
    ["D:\\Games", "D:\\"],
    ["c:\\x", "c:\\"],
    ["C:\\", "C:\\"],
    ["\\\\server\\share\\Games", "\\\\server\\share\\Games"],
    ["/home/ann/Larkmoor/Emberwake", "/home/ann/Larkmoor/Emberwake"],
    ["D:Games", "D:Games"],
  ])("%j -> %j", (path, root) => {
    expect(volumeRoot(path)).toBe(root);
  });
});

describe("initialInstallPath", () => {
  it.each([
    ["D:\\Games\\", "C:\\", "live", "D:\\Games"],
    ["  D:\\Games  ", "C:\\", "live", "D:\\Games"],
    ["", "C:\\", "live", "C:\\Larkmoor\\Emberwake"],
    ["   ", "/", "dev", "/Larkmoor/Emberwake_Dev"],
    ["/srv/games/", "/", "live", "/srv/games"],
  ])("stored %j, drive %j, mode %j -> %j", (stored, drive, mode, path) => {
    expect(initialInstallPath(stored, drive, mode)).toBe(path);
  });
});
