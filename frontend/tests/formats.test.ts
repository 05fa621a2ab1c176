import { afterEach, describe, expect, it, vi } from "vitest";
import { formatBytes, formatEta, formatGigabytes, formatPostDate, parseIsoInstant } from "../src/logic/formats";

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [Number.NaN, "0 B"],
    [1, "1 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1_572_864, "1.5 MB"],
    [1024 ** 3, "1.0 GB"],
    [5 * 1024 ** 4, "5120.0 GB"],
  ])("%s bytes -> %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("formatEta", () => {
  it.each([
    [0, "--"],
    [-3, "--"],
    [5, "0:05"],
    [59, "0:59"],
    [60, "1:00"],
    [185, "3:05"],
    [3600, "60:00"],
    [7500, "125:00"],
    [61.9, "1:01"],
  ])("%s s -> %s", (seconds, text) => {
    expect(formatEta(seconds)).toBe(text);
  });
});

describe("formatGigabytes", () => {
  it.each([
    [0, "0.00 GB"],
    [1024 ** 3, "1.00 GB"],
    [1.5 * 1024 ** 3, "1.50 GB"],
    [12_345 * 1024 * 1024, "12.06 GB"],
  ])("%s bytes -> %s", (bytes, text) => {
    expect(formatGigabytes(bytes)).toBe(text);
  });
});

const DATE_CASES: [string | null, string][] = [
  ["2025-03-01T23:30:00-05:00", "2025-03-02"],
  ["2025-03-01T23:30:00-0500", "2025-03-02"],
  ["2025-03-02T01:30:00+09:00", "2025-03-01"],
  ["2025-03-02T01:30:00+09", "2025-03-01"],
  ["2025-03-01", "2025-03-01"],
  ["2025-03-01T12:00:00Z", "2025-03-01"],
  ["2025-03-01T23:59:59.999z", "2025-03-01"],
  ["2025-03-01 23:30:00", "2025-03-01"],
  ["2025-03-01T23:30", "2025-03-01"],
  ["  2024-12-31T23:00:00-01:00 ", "2025-01-01"],
  ["2024-02-29T00:00:00Z", "2024-02-29"],
  ["0099-06-15", "0099-06-15"],
  ["2025-02-30", "2025-02-30"],
  ["2025-13-01T00:00:00Z", "2025-13-01"],
  ["2025-03-01T24:00:00Z", "2025-03-01"],
  ["soon", "soon"],
  ["Sat, 01 Mar 2025 10:00:00 GMT", "Sat, 01 Ma"],
  ["03/01/2025", "03/01/2025"],
  ["", ""],
  [null, ""],
];

describe("formatPostDate", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each(DATE_CASES)("%j -> %j", (text, shown) => {
    expect(formatPostDate(text)).toBe(shown);
  });

  it("gives the same dates when the engine's own date parser is unusable", () => {
    // WebKit and Chromium disagree on non-ISO texts; the page must not depend on either.
    vi.spyOn(Date, "parse").mockImplementation(() => {
      throw new Error("Date.parse must not be used");
    });
    for (const [text, shown] of DATE_CASES) expect(formatPostDate(text)).toBe(shown);
  });
});

describe("parseIsoInstant", () => {
  it.each([
    ["2025-03-01T00:00:00Z", Date.UTC(2025, 2, 1)],
    ["2025-03-01", Date.UTC(2025, 2, 1)],
    ["2025-03-01T05:00:00+05:00", Date.UTC(2025, 2, 1)],
    ["2025-03-01T00:00:00.250Z", Date.UTC(2025, 2, 1, 0, 0, 0, 250)],
    ["1970-01-01T00:00:00Z", 0],
    ["soon", null],
    ["2025-02-29", null],
  ])("%s -> %s", (text, instant) => {
    expect(parseIsoInstant(text)).toBe(instant);
  });
});
