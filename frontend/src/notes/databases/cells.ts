// What a cell editor commits for what the user typed: undefined writes
// nothing, null clears the cell.

import { toNumber } from "./values";

/**
 * A number or currency cell's typed text: blank clears; commas, "$" and
 * spaces go; a non-number, nothing left once they went, or the same number
 * writes nothing.
 */
export function typedNumber(text: string, stored: unknown): number | null | undefined {
  if (text.trim() === "") return stored === undefined ? undefined : null;
  const digits = text.replace(/[,$\s]/g, "");
  // Number("") is 0: "$" alone is no more a number than letters are
  if (digits === "") return undefined;
  const number = Number(digits);
  if (!Number.isFinite(number)) return undefined;
  return number === toNumber(stored) ? undefined : number;
}

/** A text cell's edited copy: the same text writes nothing, an empty one clears. */
export function typedText(text: string, stored: string): string | null | undefined {
  if (text === stored) return undefined;
  return text === "" ? null : text;
}
