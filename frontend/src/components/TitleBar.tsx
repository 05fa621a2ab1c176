import { api } from "../api/launcher";
import type { WindowAction } from "../api/types";

interface Props {
  onToggleUserMenu?: () => void;
}

function windowControl(action: WindowAction) {
  api.windowControl(action).catch(() => {});
}

/** The header: the window's drag region, the brand logo and the window buttons. */
export function TitleBar({ onToggleUserMenu }: Props) {
  const logo = <img class="lk-vexa-header-logo" src="/hero-bg.png" alt="LKLauncher" draggable={false} />;
  return (
    <header class="header1 titlebar-drag">
      <div class="lk-vexa-header-brand">
        {onToggleUserMenu ? (
          <button
            type="button"
            class="lk-vexa-header-logo-button titlebar-no-drag"
            aria-label="User menu"
            onClick={onToggleUserMenu}
          >
            {logo}
          </button>
        ) : (
          <div class="lk-vexa-header-logo-static">{logo}</div>
        )}
      </div>
      <div class="app-btn titlebar-no-drag">
        <div class="app-btn-content">
          <button type="button" class="btn-minimize1" aria-label="Minimize" onClick={() => windowControl("minimize")}>
            <img class="minimize-icon1" src="/vexa/minimize.svg" alt="" draggable={false} />
          </button>
          <button type="button" class="btn-close1" aria-label="Close" onClick={() => windowControl("close")}>
            <img class="close-icon1" src="/vexa/close.svg" alt="" draggable={false} />
          </button>
        </div>
      </div>
    </header>
  );
}
