import type { ComponentChildren } from "preact";
import { themeVariables, type GameCard } from "../games";

interface Props {
  game?: GameCard;
  children: ComponentChildren;
}

/** The 1282 x 759 frame every screen is drawn in. */
export function LauncherShell({ game, children }: Props) {
  return (
    <div class="lk-vexa-launcher" style={game ? themeVariables(game) : undefined}>
      {children}
    </div>
  );
}
