import { useStore } from "../stores/store";
import { languageStore, t } from "./i18n";

/** The translation function; the component re-renders when the language changes. */
export function useT(): typeof t {
  useStore(languageStore, (state) => state.language);
  return t;
}
