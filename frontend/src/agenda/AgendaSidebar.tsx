import { todayLocal } from "../client/dates";
import { addDays } from "./days";
import { TEXTS } from "./texts";

const entryClass = (active: boolean) =>
  `flex w-full items-center rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${
    active ? "bg-accent font-medium" : ""
  }`;

const SHORTCUTS = [
  { label: TEXTS.today, delta: 0 },
  { label: TEXTS.yesterday, delta: -1 },
  { label: TEXTS.tomorrow, delta: 1 },
] as const;

/** Today, yesterday and tomorrow (worked out from the clock when chosen), and a field for any other day. */
export function AgendaSidebar({ day, onSelect }: { day: string; onSelect: (day: string) => void }) {
  const today = todayLocal();
  return (
    <nav aria-label={TEXTS.days} className="flex flex-col gap-0.5 px-2 py-2">
      <h2 className="px-2 pb-1 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{TEXTS.days}</h2>
      {SHORTCUTS.map(({ label, delta }) => {
        const active = day === addDays(today, delta);
        return (
          <button
            key={label}
            type="button"
            aria-current={active ? "date" : undefined}
            className={entryClass(active)}
            onClick={() => onSelect(addDays(todayLocal(), delta))}
          >
            {label}
          </button>
        );
      })}
      <label className="mt-2 flex flex-col gap-1 px-2 text-xs text-muted-foreground">
        {TEXTS.dateField}
        <input
          type="date"
          value={day}
          onChange={(e) => {
            if (e.target.value) onSelect(e.target.value);
          }}
          className="h-8 rounded-md border bg-background px-2 text-sm text-foreground focus-visible:outline-2 focus-visible:outline-ring"
        />
      </label>
    </nav>
  );
}
