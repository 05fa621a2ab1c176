import { isBlockedKey } from "./logic/desktopKeys";

// Makes the page behave like a desktop window rather than a web site.

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return Boolean(target.closest("input, textarea, [contenteditable=''], [contenteditable='true']"));
}

export function installDesktopBehaviour(doc: Document = document): void {
  const view = doc.defaultView ?? window;
  doc.addEventListener("contextmenu", (event) => event.preventDefault());
  doc.addEventListener("selectstart", (event) => {
    if (!isEditable(event.target)) event.preventDefault();
  });
  // On the window in the capture phase: before any handler of the page sees the key.
  view.addEventListener(
    "keydown",
    (event) => {
      if (!isBlockedKey(event)) return;
      event.preventDefault();
      event.stopPropagation();
    },
    true,
  );
  doc.addEventListener("dragstart", (event) => {
    const target = event.target;
    if (target instanceof Element && target.closest("img, a")) event.preventDefault();
  });
  doc.addEventListener(
    "dblclick",
    (event) => {
      const target = event.target;
      if (!(target instanceof Element) || target.closest(".titlebar-no-drag")) return;
      if (target.closest(".titlebar-drag, .header1")) {
        event.preventDefault();
        event.stopPropagation();
      }
    },
    true,
  );
}
