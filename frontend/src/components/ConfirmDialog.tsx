import { createPortal } from "preact/compat";
import { DEFAULT_GAME, themeVariables } from "../games";
import { useT } from "../i18n/useT";
import { Modal } from "./Modal";

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  busy?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

/** Every yes/no question of the page, drawn into the body above all other layers. */
export function ConfirmDialog(props: ConfirmDialogProps) {
  const t = useT();
  if (!props.open) return null;
  const { busy = false, danger = false } = props;
  return createPortal(
    <div class="lk-vexa-launcher-portal lk-vexa-launcher titlebar-no-drag" style={themeVariables(DEFAULT_GAME)}>
      <Modal onClose={props.onCancel} class="lk-vexa-confirm">
        <h2>{props.title}</h2>
        <p class="lk-vexa-confirm-message">{props.message}</p>
        <div class="lk-vexa-modal-actions">
          <button type="button" class="menu-item" disabled={busy} onClick={props.onCancel}>
            {props.cancelLabel ?? t("common.cancel")}
          </button>
          <button
            type="button"
            class={danger ? "btn-login lk-vexa-danger" : "btn-login"}
            disabled={busy}
            onClick={props.onConfirm}
          >
            {props.confirmLabel ?? t("common.confirm")}
          </button>
        </div>
      </Modal>
    </div>,
    document.body,
  );
}
