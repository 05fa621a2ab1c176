import { describe, expect, it } from "vitest";
import { en } from "../src/i18n/dictionaries/en";
import { DICTIONARIES, fillPlaceholders, translate, type Language } from "../src/i18n/i18n";

const LANGUAGES = Object.keys(DICTIONARIES) as Language[];
const TRANSLATED: Language[] = ["ar", "th", "zh-CN", "zh-TW"];
const SAME_IN_EVERY_LANGUAGE = new Set(["app.title"]);

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{\{(\w+)\}\}/g)].map((match) => match[1]).sort();
}

function lineBreaks(text: string): number {
  return text.split("\n").length - 1;
}

describe("dictionaries", () => {
  it("are the six languages", () => {
    expect(LANGUAGES.sort()).toEqual(["ar", "en", "ko", "th", "zh-CN", "zh-TW"]);
  });

  it("hold 100 keys", () => {
    expect(Object.keys(en)).toHaveLength(100);
  });

  it.each(LANGUAGES)("%s has the English keys in the English order", (language) => {
    expect(Object.keys(DICTIONARIES[language])).toEqual(Object.keys(en));
  });

  it.each(LANGUAGES)("%s has the same placeholders and line breaks as English", (language) => {
    for (const [key, english] of Object.entries(en)) {
      const text = DICTIONARIES[language][key as keyof typeof en];
      expect(placeholders(text), `${language} ${key}`).toEqual(placeholders(english));
      expect(lineBreaks(text), `${language} ${key}`).toBe(lineBreaks(english));
    }
  });

  it.each(LANGUAGES)("%s has no empty text", (language) => {
    for (const [key, text] of Object.entries(DICTIONARIES[language])) expect(text.trim(), key).not.toBe("");
  });

  it.each(TRANSLATED)("%s is translated, not English", (language) => {
    for (const [key, english] of Object.entries(en)) {
      if (SAME_IN_EVERY_LANGUAGE.has(key)) continue;
      expect(DICTIONARIES[language][key as keyof typeof en], `${language} ${key}`).not.toBe(english);
    }
  });

  it("keeps app.title the same everywhere", () => {
    for (const language of LANGUAGES) expect(DICTIONARIES[language]["app.title"]).toBe("LKLauncher");
  });

  it("Korean differs from English wherever the text is not a name", () => {
    const untranslated = Object.keys(en).filter(
      (key) =>
        !SAME_IN_EVERY_LANGUAGE.has(key) && DICTIONARIES.ko[key as keyof typeof en] === en[key as keyof typeof en],
    );
    expect(untranslated).toEqual([]);
  });
});

describe("translate", () => {
  it.each([
    ["ko", "update.versionInfo", { local: "2.0.14", remote: "2.1.0" }, "현재 2.0.14 → 최신 2.1.0"],
    ["en", "update.versionInfo", { local: "1 & 2", remote: "<b>3</b>" }, "Current 1 & 2 → Latest <b>3</b>"],
    ["ko", "settings.launcherVersion", { version: "2.0.14" }, "런처 버전 2.0.14"],
    [
      "en",
      "update.availablePrompt",
      { local: "1", remote: "2" },
      "A new launcher version (2) is available.\nCurrent version: 1\nUpdate now?",
    ],
    ["ko", "home.play", undefined, "게임 시작"],
  ] as const)("%s %s", (language, key, values, text) => {
    expect(translate(language, key, values)).toBe(text);
  });

  it("leaves a placeholder without a value as it is", () => {
    expect(fillPlaceholders("{{a}} and {{b}}", { a: "x" })).toBe("x and {{b}}");
  });

  it("does not read values from the object prototype", () => {
    expect(fillPlaceholders("{{constructor}}", {})).toBe("{{constructor}}");
  });
});
