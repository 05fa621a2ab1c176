import { useEffect, useRef } from "preact/hooks";
import { useT } from "../i18n/useT";

interface Props {
  open: boolean;
  hideAvatar?: boolean;
  onToggle: () => void;
  onClose: () => void;
  onOpenSettings: () => void;
  onOpenLauncherFolder: () => void;
  onLogout: () => void;
  onExit: () => void;
}

/** The home screen's menu; a press anywhere outside it (or the header logo) closes it. */
export function UserMenu(props: Props) {
  const t = useT();
  const panel = useRef<HTMLDivElement>(null);
  const { open, onClose } = props;

  useEffect(() => {
    if (!open) return;
    const closeOnOutsidePress = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target || panel.current?.contains(target)) return;
      if (target.closest(".lk-vexa-header-logo-button")) return;
      onClose();
    };
    document.addEventListener("pointerdown", closeOnOutsidePress, true);
    return () => document.removeEventListener("pointerdown", closeOnOutsidePress, true);
  }, [open, onClose]);

  const items: [string, () => void][] = [
    [t("user.settings"), props.onOpenSettings],
    [t("user.openLauncherFolder"), props.onOpenLauncherFolder],
    [t("user.logout"), props.onLogout],
    [t("user.exit"), props.onExit],
  ];
  const panelClass = props.hideAvatar
    ? "user-panel titlebar-no-drag lk-vexa-user-panel-dropdown-only"
    : "user-panel titlebar-no-drag";

  return (
    <div class={panelClass} ref={panel}>
      {!props.hideAvatar && (
        <button type="button" class="btn-user-avatar" aria-label="User menu" onClick={props.onToggle}>
          <img class="user-icon-one" src="/vexa/vector.svg" alt="" draggable={false} />
          <img class="user-icon-two" src="/vexa/vector-1.svg" alt="" draggable={false} />
        </button>
      )}
      <div class={open ? "dropdown-panel-wrapper open" : "dropdown-panel-wrapper"} aria-hidden={!open}>
        <div class="dropdown-panel">
          <ul class="user-menu" role="menu">
            {items.map(([label, action]) => (
              <li key={label}>
                <button type="button" class="menu-item" role="menuitem" tabIndex={open ? 0 : -1} onClick={action}>
                  {label}
                </button>
              </li>
            ))}
          </ul>
        </div>
      </div>
    </div>
  );
}
