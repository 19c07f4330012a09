// Where a new account came from: the "ref" (else "utm_source") of the link
// that opened the sign-in form, kept in local storage under "qiro-ref" as
// {source, at} for at most 30 days. The first valid source wins; a stored
// record that is too old or malformed is removed; a value that does not fit
// the pattern is never stored.

import { readLocal, removeLocal, writeLocal } from "../../services/storage";

export const REF_KEY = "qiro-ref";
export const REF_MAX_AGE_MS = 720 * 3600 * 1000;
const SOURCE = /^[A-Za-z0-9_./-]{1,64}$/;

function storedSource(now: number): string | null | "invalid" {
  const text = readLocal(REF_KEY);
  if (text === null) return null;
  try {
    const record = JSON.parse(text) as { source?: unknown; at?: unknown };
    if (
      typeof record?.source === "string" &&
      SOURCE.test(record.source) &&
      typeof record.at === "number" &&
      Number.isFinite(record.at) &&
      now - record.at <= REF_MAX_AGE_MS
    ) {
      return record.source;
    }
  } catch {
    // malformed: removed below
  }
  return "invalid";
}

/** The stored acquisition source, when there is a valid one. */
export function readAcquisitionSource(now = Date.now()): string | null {
  const stored = storedSource(now);
  return stored === "invalid" ? null : stored;
}

/** Captures "ref" or "utm_source" from a query text, unless a valid source is already kept. */
export function captureAcquisitionSource(search: string, now = Date.now()): void {
  const params = new URLSearchParams(search);
  const offered = params.get("ref") ?? params.get("utm_source");
  const stored = storedSource(now);
  if (stored !== null && stored !== "invalid") return;
  if (stored === "invalid") removeLocal(REF_KEY);
  const source = offered?.trim();
  if (source && SOURCE.test(source)) writeLocal(REF_KEY, JSON.stringify({ source, at: now }));
}

export function clearAcquisitionSource(): void {
  removeLocal(REF_KEY);
}
