import { describe, expect, it } from "vitest";
import { errorText, messageText, operationFailureText } from "../src/logic/errors";

const FALLBACK = "fallback text";

// failure, errorText result, messageText result
const CASES: [string, unknown, string, string][] = [
  ["an Error", new Error("timed out"), "timed out", "timed out"],
  ["an Error without message", new Error(""), FALLBACK, FALLBACK],
  ["a command's text", "disk full", "disk full", FALLBACK],
  ["a blank text", "   ", FALLBACK, FALLBACK],
  ["an empty text", "", FALLBACK, FALLBACK],
  ["null", null, FALLBACK, FALLBACK],
  ["undefined", undefined, FALLBACK, FALLBACK],
  ["an object", { message: "not an Error" }, FALLBACK, FALLBACK],
  ["a number", 42, FALLBACK, FALLBACK],
];

describe("failure texts", () => {
  it.each(CASES)("%s", (_name, failure, byText, byMessage) => {
    expect(errorText(failure, FALLBACK)).toBe(byText);
    expect(messageText(failure, FALLBACK)).toBe(byMessage);
  });
});

describe("operationFailureText", () => {
  it.each([
    ["operation cancelled", "Installation cancelled."],
    ["Download CANCELED by user", "Installation cancelled."],
    [new Error("cancel requested"), "Installation cancelled."],
    ["disk full", "disk full"],
    ["", "Install failed"],
    [null, "Install failed"],
  ])("%j -> %j", (failure, text) => {
    expect(operationFailureText(failure, "Install failed", "Installation cancelled.")).toBe(text);
  });
});
