import { useCallback, useEffect, useRef, useState } from "react";

/** How long typing rests before the notes are saved. */
export const NOTES_DELAY_MS = 400;

/**
 * A copy of one item's notes for typing into: each change saves 400 ms after
 * the last one; `flush` (on blur) saves a pending change at once, as does
 * switching to another item or unmounting. While the area has focus, notes
 * arriving from a refresh do not replace the text.
 */
export function useNotesDraft(uuid: string, stored: string, save: (uuid: string, notes: string) => void) {
  const [text, setText] = useState(stored);
  const focused = useRef(false);
  const pending = useRef<{ uuid: string; notes: string } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const saveRef = useRef(save);
  saveRef.current = save;

  const flush = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    const p = pending.current;
    pending.current = null;
    if (p) saveRef.current(p.uuid, p.notes);
  }, []);

  // another item shows its own notes; a refresh of this one's shows unless typing is under way
  const [seen, setSeen] = useState({ uuid, stored });
  if (seen.uuid !== uuid) {
    setSeen({ uuid, stored });
    setText(stored);
  } else if (seen.stored !== stored) {
    setSeen({ uuid, stored });
    if (!focused.current) setText(stored);
  }
  useEffect(() => flush, [uuid, flush]);

  const change = (notes: string) => {
    setText(notes);
    pending.current = { uuid, notes };
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(flush, NOTES_DELAY_MS);
  };

  return {
    text,
    change,
    focus: () => (focused.current = true),
    blur: () => {
      focused.current = false;
      flush();
    },
  };
}
