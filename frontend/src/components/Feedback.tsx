// Small shared pieces: the spinner, the error toast and the red error line.

export function Spinner() {
  return <div class="lk-vexa-boot-spinner" role="progressbar" aria-busy="true" />;
}

export function ErrorToast({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <div class="lk-vexa-error-toast" role="alert">
      {text}
    </div>
  );
}

export function ErrorLine({ text, small = false }: { text: string | null; small?: boolean }) {
  if (!text) return null;
  return (
    <p class={small ? "lk-vexa-error-line lk-vexa-error-line-small" : "lk-vexa-error-line"} role="alert">
      {text}
    </p>
  );
}
