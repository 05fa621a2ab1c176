const BYTE_UNITS = ["B", "KB", "MB", "GB"] as const;

/** 1536 -> "1.5 KB"; stays in GB above that. Zero or less -> "0 B". */
export function formatBytes(bytes: number): string {
  if (!(bytes > 0)) return "0 B";
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < BYTE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(unit === 0 ? 0 : 1)} ${BYTE_UNITS[unit]}`;
}

/** Minutes and two-digit seconds without an hour field: 7500 -> "125:00". */
export function formatEta(seconds: number): string {
  const whole = Math.floor(seconds);
  if (!(whole > 0)) return "--";
  const minutes = Math.floor(whole / 60);
  const rest = whole % 60;
  return `${minutes}:${String(rest).padStart(2, "0")}`;
}

export function formatGigabytes(bytes: number): string {
  const value = bytes > 0 ? bytes / 1024 ** 3 : 0;
  return `${value.toFixed(2)} GB`;
}

// ISO 8601 calendar dates with an optional time and offset. Parsed by hand so
// the result is the same in every web view: engines disagree on what
// Date.parse accepts (a blank instead of "T", offsets without a colon) and on
// whether a time without offset is local. Here a missing offset means UTC.
const ISO_DATE =
  /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$/;

/** Milliseconds since the epoch, or null when the text is not such a date. */
export function parseIsoInstant(text: string): number | null {
  const match = ISO_DATE.exec(text.trim());
  if (!match) return null;
  const [, year, month, day, hour = "0", minute = "0", second = "0", fraction = "", offset] = match;
  const [y, mo, d, h, mi, s] = [year, month, day, hour, minute, second].map(Number);
  if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) return null;
  const millis = fraction ? Math.floor(Number(`0.${fraction}`) * 1000) : 0;
  return utcInstant(y, mo, d, h, mi, s, millis) - offsetMinutes(offset) * 60_000;
}

// setUTCFullYear keeps the years 0-99 as they are (Date.UTC would move them to the 1900s).
function utcInstant(
  year: number,
  month: number,
  day: number,
  hour: number,
  minute: number,
  second: number,
  millis: number,
): number {
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  date.setUTCHours(hour, minute, second, millis);
  return date.getTime();
}

function daysInMonth(year: number, month: number): number {
  return new Date(utcInstant(year, month + 1, 0, 0, 0, 0, 0)).getUTCDate();
}

function offsetMinutes(offset: string | undefined): number {
  if (!offset || offset === "Z" || offset === "z") return 0;
  const sign = offset.startsWith("-") ? -1 : 1;
  const digits = offset.slice(1).replace(":", "");
  const hours = Number(digits.slice(0, 2));
  const minutes = digits.length > 2 ? Number(digits.slice(2, 4)) : 0;
  return sign * (hours * 60 + minutes);
}

/** A post's date as YYYY-MM-DD in UTC; unparsable texts show their first 10 characters. */
export function formatPostDate(publishedAt: string | null | undefined): string {
  if (!publishedAt) return "";
  const instant = parseIsoInstant(publishedAt);
  if (instant === null) return publishedAt.slice(0, 10);
  const date = new Date(instant);
  const year = String(date.getUTCFullYear()).padStart(4, "0");
  const month = String(date.getUTCMonth() + 1).padStart(2, "0");
  const day = String(date.getUTCDate()).padStart(2, "0");
  return `${year}-${month}-${day}`;
}
