// Local calendar dates ("YYYY-MM-DD", compared as text) and the UTC bounds of
// a local day, as the commands that filter on creation times expect them.

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** The local date of `date` as "YYYY-MM-DD". */
export function localDate(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** Today's local date as "YYYY-MM-DD". */
export function todayLocal(): string {
  return localDate(new Date());
}

/** A UTC instant as "YYYY-MM-DD HH:MM:SS". */
export function utcText(date: Date): string {
  return (
    `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())} ` +
    `${pad(date.getUTCHours())}:${pad(date.getUTCMinutes())}:${pad(date.getUTCSeconds())}`
  );
}

/**
 * The UTC instants of a local day's midnight and of the next day's. The next
 * midnight is found by calendar day, not by adding 24 hours, so days of a
 * daylight-saving change have their true length.
 */
export function localDayRangeUtc(date: string): { from: string; to: string } {
  const [y, m, d] = date.split("-").map(Number);
  const start = new Date(y, m - 1, d, 0, 0, 0, 0);
  const next = new Date(y, m - 1, d + 1, 0, 0, 0, 0);
  return { from: utcText(start), to: utcText(next) };
}
