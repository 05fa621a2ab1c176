import { ar } from "./dictionaries/ar";
import { en, type Dictionary, type TranslationKey } from "./dictionaries/en";
import { ko } from "./dictionaries/ko";
import { th } from "./dictionaries/th";
import { zhCN } from "./dictionaries/zh-CN";
import { zhTW } from "./dictionaries/zh-TW";
import { createStore } from "../stores/store";

export type { TranslationKey };
export type Language = "ar" | "en" | "ko" | "th" | "zh-CN" | "zh-TW";

export const DICTIONARIES: Record<Language, Dictionary> = {
  ar,
  en,
  ko,
  th,
  "zh-CN": zhCN,
  "zh-TW": zhTW,
};

/** The language is always Korean once the launcher has started. */
export const SHOWN_LANGUAGE: Language = "ko";

export const languageStore = createStore({ language: SHOWN_LANGUAGE as Language });

export function setLanguage(language: Language): void {
  languageStore.set({ language });
}

export type TranslationValues = Record<string, string | number>;

/** Replaces "{{name}}" by the value given for name; values go in as plain text. */
export function fillPlaceholders(text: string, values: TranslationValues = {}): string {
  return text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

export function translate(language: Language, key: TranslationKey, values?: TranslationValues): string {
  const text = DICTIONARIES[language]?.[key] ?? en[key] ?? key;
  return fillPlaceholders(text, values);
}

export function t(key: TranslationKey, values?: TranslationValues): string {
  return translate(languageStore.get().language, key, values);
}
