import type { ComponentChildren } from "preact";

interface Props {
  onClose: () => void;
  class?: string;
  children: ComponentChildren;
}

/** A full-window modal layer with a content box and its close mark. */
export function Modal({ onClose, class: extraClass, children }: Props) {
  return (
    <div class={extraClass ? `lk-vexa-modal ${extraClass}` : "lk-vexa-modal"} role="dialog" aria-modal="true">
      <div class="lk-vexa-modal-content">
        <button type="button" class="lk-vexa-modal-close" aria-label="Close dialog" onClick={onClose}>
          ×
        </button>
        {children}
      </div>
    </div>
  );
}
