// The repeat rule stored as JSON text on a task, and the due date of the
// occurrence that completing it creates. Dates are plain calendar dates
// (YYYY-MM-DD), so no time zone can shift them.

export type RepeatRule =
  | { type: "days"; n: number }
  | { type: "weeks"; n: number }
  | { type: "months"; n: number; day: number }
  | { type: "day_of_month"; day: number };

const KEYS: Record<RepeatRule["type"], readonly string[]> = {
  days: ["type", "n"],
  weeks: ["type", "n"],
  months: ["type", "n", "day"],
  day_of_month: ["type", "day"],
};

const isCount = (v: unknown) => Number.isInteger(v) && (v as number) >= 1;
const isDay = (v: unknown) => Number.isInteger(v) && (v as number) >= 1 && (v as number) <= 31;

/** The rule in a task's recurrence text; null for no text, text that is not JSON, or any other shape. */
export function parseRule(text: string | null): RepeatRule | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const obj = value as Record<string, unknown>;
  const type = obj.type;
  if (typeof type !== "string" || !Object.hasOwn(KEYS, type)) return null;
  const keys = KEYS[type as RepeatRule["type"]];
  if (Object.keys(obj).length !== keys.length || !keys.every((k) => Object.hasOwn(obj, k))) return null;
  if (keys.includes("n") && !isCount(obj.n)) return null;
  if (keys.includes("day") && !isDay(obj.day)) return null;
  return obj as unknown as RepeatRule;
}

function parts(date: string): [number, number, number] {
  const [y, m, d] = date.split("-").map(Number);
  return [y!, m!, d!];
}

const pad = (n: number, w: number) => String(n).padStart(w, "0");
const format = (y: number, m: number, d: number) => `${pad(y, 4)}-${pad(m, 2)}-${pad(d, 2)}`;

function daysInMonth(y: number, m: number): number {
  return new Date(Date.UTC(y, m, 0)).getUTCDate();
}

function addDays(date: string, n: number): string {
  const [y, m, d] = parts(date);
  const t = new Date(Date.UTC(y, m - 1, d + n));
  return format(t.getUTCFullYear(), t.getUTCMonth() + 1, t.getUTCDate());
}

/** Year and month `n` months after the given ones (months 1–12). */
function addMonths(y: number, m: number, n: number): [number, number] {
  const index = y * 12 + (m - 1) + n;
  return [Math.floor(index / 12), (index % 12) + 1];
}

function onDay(y: number, m: number, day: number): string {
  return format(y, m, Math.min(day, daysInMonth(y, m)));
}

function step(rule: RepeatRule, date: string): string {
  switch (rule.type) {
    case "days":
      return addDays(date, rule.n);
    case "weeks":
      return addDays(date, 7 * rule.n);
    case "months": {
      const [y, m] = parts(date);
      const [ny, nm] = addMonths(y, m, rule.n);
      return onDay(ny, nm, rule.day);
    }
    case "day_of_month": {
      const [y, m] = parts(date);
      const same = onDay(y, m, rule.day);
      if (same > date) return same;
      const [ny, nm] = addMonths(y, m, 1);
      return onDay(ny, nm, rule.day);
    }
  }
}

/** The next occurrence after `start`, stepping on until it is not before `today`. */
export function nextDueDate(rule: RepeatRule, start: string, today: string): string {
  let next = step(rule, start);
  while (next < today) next = step(rule, next);
  return next;
}
