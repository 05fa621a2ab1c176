import { useRef } from "preact/hooks";
import type { GameCard } from "../games";

export const RAIL_NAVIGATION_MIN_GAMES = 7;
const RAIL_STEP_PX = 360;

interface Props {
  games: GameCard[];
  selectedGameId: string;
  onSelect: (id: string) => void;
}

export function GameRail({ games, selectedGameId, onSelect }: Props) {
  const track = useRef<HTMLDivElement>(null);
  const withNavigation = games.length >= RAIL_NAVIGATION_MIN_GAMES;
  const scroll = (direction: number) => track.current?.scrollBy({ left: direction * RAIL_STEP_PX, behavior: "smooth" });
  return (
    <div class="lk-vexa-game-rail">
      {withNavigation && (
        <button type="button" class="lk-vexa-game-rail-nav" aria-label="Previous games" onClick={() => scroll(-1)}>
          {"<"}
        </button>
      )}
      <div class="lk-vexa-game-rail-track" ref={track}>
        {games.map((game) => (
          <button
            key={game.id}
            type="button"
            class={game.id === selectedGameId ? "lk-vexa-game-icon active" : "lk-vexa-game-icon"}
            title={game.title}
            onClick={() => onSelect(game.id)}
          >
            <img class="lk-vexa-game-icon-image" src={game.iconUrl} alt={game.title} draggable={false} />
          </button>
        ))}
      </div>
      {withNavigation && (
        <button type="button" class="lk-vexa-game-rail-nav" aria-label="Next games" onClick={() => scroll(1)}>
          {">"}
        </button>
      )}
    </div>
  );
}
