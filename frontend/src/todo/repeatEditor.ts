// What the repeat controls show for a task's rule, and the rule text that a
// change of those controls writes.

import { parseRule } from "./recurrence";

export type Cadence = "none" | "days" | "weeks" | "months" | "day_of_month";

export const CADENCES: readonly Cadence[] = ["none", "days", "weeks", "months", "day_of_month"];

/** The cadences that take an interval. */
export const hasInterval = (c: Cadence) => c === "days" || c === "weeks" || c === "months";

export interface RepeatValues {
  cadence: Cadence;
  interval: number;
  day: number;
}

/** The day of month of a YYYY-MM-DD date. */
export const dayOfMonth = (date: string) => Number(date.slice(8, 10));

/** The controls' values for a task's recurrence text; an unreadable rule shows as none. */
export function repeatValues(recurrence: string | null, defaultDay: number): RepeatValues {
  const rule = parseRule(recurrence);
  if (!rule) return { cadence: "none", interval: 1, day: defaultDay };
  return {
    cadence: rule.type,
    interval: "n" in rule ? rule.n : 1,
    day: "day" in rule ? rule.day : defaultDay,
  };
}

/** An interval as the rule stores it: whole, and 1 for 0, blank, nonsense or less. */
export function ruleInterval(n: number | string): number {
  const whole = Math.floor(Number(n === "" ? NaN : n));
  return Number.isFinite(whole) && whole >= 1 ? whole : 1;
}

/** A day as the rule stores it: whole, the default for 0, blank or nonsense, within 1..31. */
export function ruleDay(d: number | string, defaultDay: number): number {
  const whole = Math.floor(Number(d === "" ? NaN : d));
  const day = Number.isFinite(whole) && whole !== 0 ? whole : defaultDay;
  return Math.min(31, Math.max(1, day));
}

/** The rule text for the controls' values (keys in the order type, n, day), or null for none. */
export function buildRule(cadence: Cadence, interval: number | string, day: number | string, defaultDay: number): string | null {
  const n = ruleInterval(interval);
  const d = ruleDay(day, defaultDay);
  switch (cadence) {
    case "none":
      return null;
    case "days":
    case "weeks":
      return JSON.stringify({ type: cadence, n });
    case "months":
      return JSON.stringify({ type: cadence, n, day: d });
    case "day_of_month":
      return JSON.stringify({ type: cadence, day: d });
  }
}

const UNITS = { days: "day", weeks: "week", months: "month" } as const;

/** The cadence's option text for the current interval. */
export function cadenceLabel(cadence: Cadence, interval: number | string): string {
  if (cadence === "none") return "Never";
  if (cadence === "day_of_month") return "Monthly on day…";
  const n = ruleInterval(interval);
  return n === 1 ? `Every ${UNITS[cadence]}` : `Every ${n} ${UNITS[cadence]}s`;
}
