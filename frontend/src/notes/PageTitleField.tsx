import { useEffect, useRef, useState } from "react";
import { TEXTS } from "./texts";

const SAVE_DELAY_MS = 500;

/**
 * The page's title: typing is saved half a second after the last key, at
 * once when the field is left (and when the page view goes away); a title
 * arriving from elsewhere does not overwrite the field while it has focus.
 */
export function PageTitleField({ title, onSave }: { title: string; onSave: (title: string) => void }) {
  const [value, setValue] = useState(title);
  const focused = useRef(false);
  const pending = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const save = useRef(onSave);
  save.current = onSave;

  const flush = () => {
    clearTimeout(timer.current);
    if (pending.current === null) return;
    const next = pending.current;
    pending.current = null;
    save.current(next);
  };

  useEffect(() => {
    if (!focused.current && pending.current === null) setValue(title);
  }, [title]);

  useEffect(() => flush, []);

  return (
    <input
      aria-label={TEXTS.titleField}
      placeholder={TEXTS.untitled}
      value={value}
      className="min-w-0 flex-1 bg-transparent text-2xl font-bold outline-none placeholder:text-muted-foreground/60"
      onFocus={() => {
        focused.current = true;
      }}
      onBlur={() => {
        focused.current = false;
        flush();
      }}
      onChange={(e) => {
        setValue(e.target.value);
        pending.current = e.target.value;
        clearTimeout(timer.current);
        timer.current = setTimeout(flush, SAVE_DELAY_MS);
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          flush();
        }
      }}
    />
  );
}
