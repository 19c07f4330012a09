// The time texts of history entries. Recorded times are UTC texts
// "YYYY-MM-DD HH:MM:SS.fff" without a zone; they are read as UTC and shown in
// local time.

import type { HistoryEntryDto } from "../../client/types";

/** The entry's time in milliseconds since the epoch, or 0 when its text cannot be read (no time). */
export function entryTime(opTimestamp: string): number {
  const ms = Date.parse(`${opTimestamp.replace(" ", "T")}Z`);
  return Number.isFinite(ms) ? ms : 0;
}

const MINUTE = 60_000;

/**
 * How long ago `time` was, as of `now`: "just now" under a minute, minutes
 * under an hour, hours under two days, else the local date. Empty for no time.
 */
export function relativeTime(time: number, now: number = Date.now()): string {
  if (time === 0) return "";
  const minutes = Math.floor((now - time) / MINUTE);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 48) return `${hours} h ago`;
  return new Date(time).toLocaleDateString();
}

/** Where a change came from: another device, told by its identifier's first 8 characters; none for this device. */
export function originText(entry: Pick<HistoryEntryDto, "origin" | "deviceId">): string | null {
  if (entry.origin !== "remote") return null;
  return entry.deviceId ? `from ${entry.deviceId.slice(0, 8)}` : "from another device";
}
