import { CalendarDays } from "lucide-react";
import { useRef } from "react";
import type { TimedField } from "./useTimedField";
import { TEXT } from "./texts";

/** A real calendar date written YYYY-MM-DD. */
export function isDateText(text: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(Date.UTC(y, mo - 1, d));
  return date.getUTCFullYear() === y && date.getUTCMonth() === mo - 1 && date.getUTCDate() === d;
}

const canPick = typeof HTMLInputElement !== "undefined" && "showPicker" in HTMLInputElement.prototype;

/**
 * The due date as text to type, YYYY-MM-DD: a web view's own date control
 * orders its parts by locale and may open no picker at all, so typing the
 * date is what always works. Where the engine can show its picker, a
 * calendar button opens it.
 */
export function DueDateField({ id, field }: { id: string; field: TimedField }) {
  const picker = useRef<HTMLInputElement>(null);
  const { inputProps } = field;
  return (
    <div className="relative flex items-center gap-1.5">
      <input
        id={id}
        type="text"
        inputMode="numeric"
        placeholder={TEXT.datePlaceholder}
        {...inputProps}
        className="w-full rounded-md border bg-background px-2 py-1 text-sm tabular-nums placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
      />
      {canPick && (
        <>
          <button
            type="button"
            aria-label={TEXT.pickDate}
            title={TEXT.pickDate}
            onClick={() => picker.current?.showPicker()}
            className="rounded-md p-1.5 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
          >
            <CalendarDays className="size-4" />
          </button>
          <input
            ref={picker}
            type="date"
            tabIndex={-1}
            aria-hidden
            value={isDateText(field.text) ? field.text : ""}
            onChange={inputProps.onChange}
            className="pointer-events-none absolute size-0 opacity-0"
          />
        </>
      )}
    </div>
  );
}
