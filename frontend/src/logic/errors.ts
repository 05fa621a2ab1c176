// Two ways of turning a failed call into a text. Commands reject with plain
// strings; page-made failures (time-outs) are Error objects.

/** Error -> its message; a non-blank text -> itself; anything else -> the fallback. */
export function errorText(failure: unknown, fallback: string): string {
  if (failure instanceof Error) return failure.message.trim() ? failure.message : fallback;
  if (typeof failure === "string" && failure.trim()) return failure;
  return fallback;
}

/** Error -> its message; anything else (a command's own text included) -> the fallback. */
export function messageText(failure: unknown, fallback: string): string {
  if (failure instanceof Error && failure.message.trim()) return failure.message;
  return fallback;
}

export function mentionsCancel(text: string): boolean {
  return /cancel/i.test(text);
}

/** The text shown when a game operation fails; any cancellation reads as one message. */
export function operationFailureText(failure: unknown, fallback: string, cancelledText: string): string {
  const text = errorText(failure, fallback);
  return mentionsCancel(text) ? cancelledText : text;
}
