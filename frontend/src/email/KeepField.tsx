import { useEffect, useRef, useState } from "react";
import { parseKeep } from "./mailbox";
import { TEXT } from "./texts";

const shown = (limit: number | null) => (limit === null ? "" : String(limit));

/**
 * The "Keep" field of an offline folder: shows the stored limit and follows
 * it; leaving the field or Enter commits a changed valid value, and puts the
 * stored one back for anything else.
 */
export function KeepField({ name, stored, onCommit }: { name: string; stored: number | null; onCommit(limit: number | null): void }) {
  const [text, setText] = useState(shown(stored));
  // the limit as last sent, until the stored one catches up: a second edit
  // made before the folder list reloads compares with what was just sent
  const current = useRef(stored);
  // once the user has typed, a reload of the folder list leaves the text alone
  const editing = useRef(false);
  useEffect(() => {
    current.current = stored;
    if (!editing.current) setText(shown(stored));
  }, [stored]);

  const commit = () => {
    editing.current = false;
    const result = parseKeep(text, current.current);
    if (result.kind === "send") {
      current.current = result.limit;
      onCommit(result.limit);
    } else setText(shown(current.current));
  };

  return (
    <input
      type="text"
      inputMode="numeric"
      aria-label={`${TEXT.columnKeep} ${name}`}
      title={TEXT.keepTooltip}
      placeholder={TEXT.keepPlaceholder}
      value={text}
      className="w-20 rounded-md border bg-background px-2 py-1 text-sm tabular-nums focus-visible:outline-2 focus-visible:outline-ring"
      onChange={(e) => {
        editing.current = true;
        setText(e.target.value);
      }}
      onBlur={commit}
      onKeyDown={(e) => {
        // leaving the field commits, so Enter only has to leave it
        if (e.key === "Enter") e.currentTarget.blur();
      }}
    />
  );
}
