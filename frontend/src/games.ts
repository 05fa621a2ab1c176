import { LAUNCHER_CDN, PRODUCT_PROJECT_PAGE } from "./settings";

export interface GameTheme {
  backgroundImage: string;
  accent: string;
  accentHover: string;
  text: string;
}

export interface GameCard {
  id: string;
  projectSlug: string;
  title: string;
  subtitle: string;
  iconUrl: string;
  logoUrl: string;
  homepageUrl: string;
  theme: GameTheme;
}

/** Background 1 or 2, drawn once per page load with equal chance. */
export const BACKGROUND_VARIANT: 1 | 2 = Math.random() < 0.5 ? 1 : 2;

export function backgroundImageFor(mode: string, variant: number = BACKGROUND_VARIANT): string {
  const folder = mode === "live" ? "live" : "review";
  return `url("${LAUNCHER_CDN}/ewake/launcher/${folder}/background/launcher_bg_${variant}.png")`;
}

export const GAMES: GameCard[] = [
  {
    id: "emberwake",
    projectSlug: "emberwake",
    title: "EMBERWAKE",
    subtitle: "Larkmoor",
    iconUrl: "/vexa/ewk_icon.png",
    logoUrl: "/vexa/ewk_logo.png",
    homepageUrl: PRODUCT_PROJECT_PAGE,
    theme: {
      backgroundImage: backgroundImageFor("review"),
      accent: "#04A7A2",
      accentHover: "#00504A",
      text: "#FFFFFF",
    },
  },
];

export const DEFAULT_GAME = GAMES[0];

export function findGame(id: string): GameCard {
  return GAMES.find((game) => game.id === id) ?? DEFAULT_GAME;
}

/** Points every card's background at the artwork folder of the launcher's mode. */
export function applyModeBackground(mode: string): void {
  for (const game of GAMES) game.theme.backgroundImage = backgroundImageFor(mode);
}

export function themeVariables(game: GameCard): Record<string, string> {
  return {
    "--lk-theme-bg": game.theme.backgroundImage,
    "--lk-theme-accent": game.theme.accent,
    "--lk-theme-accent-hover": game.theme.accentHover,
    "--lk-theme-text": game.theme.text,
  };
}
