// Reading the screen's stored sets and switches leniently.

/** The text members of a stored JSON array; anything unreadable reads as empty. */
export function parseStoredSet(text: string | null): Set<string> {
  if (text === null) return new Set();
  try {
    const value: unknown = JSON.parse(text);
    return new Set(Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);
  } catch {
    return new Set();
  }
}

/** A "1"/"0" switch: on unless "0" when it defaults on, on only at "1" when it defaults off. */
export function parseStoredFlag(text: string | null, defaultOn: boolean): boolean {
  return defaultOn ? text !== "0" : text === "1";
}
