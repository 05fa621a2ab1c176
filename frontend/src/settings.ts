// Addresses fixed when the page is built (VITE_LK_* variables of the build).

function buildSetting(value: string | undefined, fallback: string): string {
  const text = (value ?? "").trim();
  return (text || fallback).replace(/\/+$/, "");
}

export const PRODUCT_SITE = buildSetting(import.meta.env.VITE_LK_PRODUCT_SITE, "https://larkmoor.example");
export const PORTAL_SITE = buildSetting(import.meta.env.VITE_LK_PORTAL_SITE, "https://quenby.example");
export const LAUNCHER_CDN = buildSetting(import.meta.env.VITE_LK_LAUNCHER_CDN, "https://cdn.larkmoor.example");

export const GAME_PROJECT_PATH = "/projects/emberwake";
export const PRODUCT_PROJECT_PAGE = PRODUCT_SITE + GAME_PROJECT_PATH;
export const PORTAL_PROJECT_PAGE = PORTAL_SITE + GAME_PROJECT_PATH;
