import { useEffect, useRef, useState } from "react";
import type { NoteDbFieldDto } from "../../client/types";
import { readFieldConfig } from "./configs";
import { typedNumber, typedText } from "./cells";
import { DB_TEXTS } from "./texts";
import { formatCell, toText } from "./values";

/** Gives the cell's new value; null clears it. */
export type CommitCell = (value: unknown) => void;

const cellInput =
  "w-full min-w-0 bg-transparent px-2 py-1.5 text-sm outline-none focus-visible:bg-background focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring";

function NumberCell({ field, value, label, onCommit }: { field: NoteDbFieldDto; value: unknown; label: string; onCommit: CommitCell }) {
  const [editing, setEditing] = useState<string | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  // after Enter or Escape the focus goes back to the cell, not to the page
  const refocus = useRef(false);
  useEffect(() => {
    if (editing === null && refocus.current) {
      refocus.current = false;
      button.current?.focus();
    }
  }, [editing]);
  // the input may report a blur as it goes (after Enter or Escape): that one ends nothing
  const ended = useRef(false);
  if (editing === null) {
    const shown = formatCell(field, value);
    return (
      <button
        ref={button}
        type="button"
        aria-label={label}
        className="block w-full px-2 py-1.5 text-right text-sm tabular-nums outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring"
        onClick={() => {
          ended.current = false;
          setEditing(typeof value === "number" ? String(value) : toText(value));
        }}
      >
        {shown || "\u00a0"}
      </button>
    );
  }
  const finish = () => {
    if (ended.current) return;
    ended.current = true;
    const next = typedNumber(editing, value);
    setEditing(null);
    if (next !== undefined) onCommit(next);
  };
  return (
    <input
      autoFocus
      aria-label={label}
      inputMode="decimal"
      onFocus={(e) => e.currentTarget.select()}
      className={`${cellInput} text-right tabular-nums`}
      value={editing}
      onChange={(e) => setEditing(e.target.value)}
      onBlur={finish}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          // no key press may follow on the cell that takes the focus: it would open the input again
          e.preventDefault();
          refocus.current = true;
          finish();
        } else if (e.key === "Escape") {
          e.stopPropagation();
          refocus.current = true;
          ended.current = true;
          setEditing(null);
        }
      }}
    />
  );
}

function TextCell({ value, label, onCommit }: { value: unknown; label: string; onCommit: CommitCell }) {
  const stored = toText(value);
  const [text, setText] = useState(stored);
  const focused = useRef(false);
  const cancelled = useRef(false);
  // a change from elsewhere shows unless the user is typing here
  useEffect(() => {
    if (!focused.current) setText(stored);
  }, [stored]);
  return (
    <input
      aria-label={label}
      className={cellInput}
      value={text}
      onFocus={() => {
        focused.current = true;
        cancelled.current = false;
      }}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => {
        focused.current = false;
        if (cancelled.current) return;
        const next = typedText(text, stored);
        if (next !== undefined) onCommit(next);
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter") e.currentTarget.blur();
        else if (e.key === "Escape") {
          e.stopPropagation();
          cancelled.current = true;
          setText(stored);
          e.currentTarget.blur();
        }
      }}
    />
  );
}

/** The editor of one cell, by the column's type; types we do not know show read-only. */
export function CellEditor({ field, value, label, onCommit }: { field: NoteDbFieldDto; value: unknown; label: string; onCommit: CommitCell }) {
  switch (field.fieldType) {
    case "checkbox":
      return (
        <div className="flex justify-center px-2 py-1.5">
          <input
            type="checkbox"
            aria-label={label}
            className="size-4 accent-primary"
            checked={value === true}
            onChange={(e) => onCommit(e.target.checked)}
          />
        </div>
      );
    case "select": {
      const options = readFieldConfig(field.config).options;
      const text = toText(value);
      const matched = text === "" || options.some((o) => o.id === text);
      return (
        <select
          aria-label={label}
          className={`${cellInput} ${matched ? "" : "text-muted-foreground"}`}
          value={text}
          onChange={(e) => onCommit(e.target.value === "" ? null : e.target.value)}
        >
          <option value="">{DB_TEXTS.noValue}</option>
          {options.map((o) => (
            <option key={o.id} value={o.id}>
              {o.label}
            </option>
          ))}
          {!matched && <option value={text}>{text}</option>}
        </select>
      );
    }
    case "date":
      return (
        <input
          type="date"
          aria-label={label}
          className={cellInput}
          value={toText(value)}
          onChange={(e) => onCommit(e.target.value === "" ? null : e.target.value)}
        />
      );
    case "number":
    case "currency":
      return <NumberCell field={field} value={value} label={label} onCommit={onCommit} />;
    case "text":
      return <TextCell value={value} label={label} onCommit={onCommit} />;
    default:
      return (
        <span aria-label={label} className="block truncate px-2 py-1.5 text-sm text-muted-foreground">
          {formatCell(field, value) || "\u00a0"}
        </span>
      );
  }
}
