/** Index i taken into 0 … count-1 (so -1 is the last); null when there is nothing to show. */
export function wrapIndex(index: number, count: number): number | null {
  if (count <= 0) return null;
  return ((index % count) + count) % count;
}

/** The address a click on a banner opens: its own, else the homepage; "" and "#" open nothing. */
export function bannerTarget(clickUrl: string | null | undefined, homepageUrl: string): string | null {
  const target = clickUrl && clickUrl.trim() ? clickUrl : homepageUrl;
  return !target || target === "#" ? null : target;
}
