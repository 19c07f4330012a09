import { useEffect, useRef, useState } from "react";
import { todayLocal } from "../client/dates";
import { buildRule, CADENCES, cadenceLabel, dayOfMonth, hasInterval, repeatValues, type Cadence } from "./repeatEditor";
import { TEXT } from "./texts";

const FIELD =
  "rounded-md border bg-background px-2 py-1 text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";

/**
 * The task's repeat rule: a cadence, its interval and, for a monthly day,
 * the day. Every change writes the whole rule; a number field being typed
 * in keeps its text until it is left, when it shows what was stored.
 */
export function RepeatEditor({ recurrence, dueDate, onChange }: { recurrence: string | null; dueDate: string | null; onChange(rule: string | null): void }) {
  const defaultDay = dayOfMonth(dueDate ?? todayLocal());
  const stored = repeatValues(recurrence, defaultDay);
  const [cadence, setCadence] = useState<Cadence>(stored.cadence);
  const [interval, setIntervalText] = useState(String(stored.interval));
  const [day, setDay] = useState(String(stored.day));
  const editing = useRef<"interval" | "day" | null>(null);

  useEffect(() => {
    const values = repeatValues(recurrence, defaultDay);
    setCadence(values.cadence);
    if (editing.current !== "interval") setIntervalText(String(values.interval));
    if (editing.current !== "day") setDay(String(values.day));
  }, [recurrence, defaultDay]);

  if (!dueDate) return <p className="text-xs text-muted-foreground">{TEXT.repeatNeedsDate}</p>;

  const send = (c: Cadence, n: string, d: string) => onChange(buildRule(c, n, d, defaultDay));
  const leave = () => {
    editing.current = null;
    setIntervalText(String(stored.interval));
    setDay(String(stored.day));
  };

  return (
    <div className="space-y-1.5">
      <div className="flex flex-wrap items-center gap-2">
        {hasInterval(cadence) && (
          <input
            type="number"
            min={1}
            aria-label={TEXT.repeatInterval}
            value={interval}
            onFocus={() => (editing.current = "interval")}
            onBlur={leave}
            onChange={(e) => {
              setIntervalText(e.target.value);
              send(cadence, e.target.value, day);
            }}
            className={`${FIELD} w-16`}
          />
        )}
        <select
          aria-label={TEXT.repeatCadence}
          value={cadence}
          onChange={(e) => {
            const next = e.target.value as Cadence;
            setCadence(next);
            send(next, interval, day);
          }}
          className={`${FIELD} min-w-0 flex-1`}
        >
          {CADENCES.map((c) => (
            <option key={c} value={c}>
              {cadenceLabel(c, interval)}
            </option>
          ))}
        </select>
        {cadence === "day_of_month" && (
          <input
            type="number"
            min={1}
            max={31}
            aria-label={TEXT.dayOfMonth}
            value={day}
            onFocus={() => (editing.current = "day")}
            onBlur={leave}
            onChange={(e) => {
              setDay(e.target.value);
              send(cadence, interval, e.target.value);
            }}
            className={`${FIELD} w-16`}
          />
        )}
      </div>
      {cadence !== "none" && <p className="text-xs text-muted-foreground">{TEXT.repeatSpawns}</p>}
    </div>
  );
}
