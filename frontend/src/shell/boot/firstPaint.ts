// The mark of the interface's first painted frame: the first screen that is
// more than "Loading…" (the sign-in form, or the signed-in frame's panes).
// Set once per page, as a performance mark the test harness can read, and
// announced to a benchmark build of the shell.
import { useEffect } from "react";
import { announceFirstPaint } from "../../client/bridge";

export const FIRST_PAINT_MARK = "qiro:first-paint";

let marked = false;

/**
 * Marks the frame painted after this call. A callback of the next animation
 * frame runs before that frame is painted; one of the frame after it runs
 * once the first is on screen.
 */
export function markFirstPaint(): void {
  if (marked) return;
  marked = true;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      try {
        performance.mark(FIRST_PAINT_MARK);
      } catch {
        // no performance timeline: the announcement still goes out
      }
      announceFirstPaint();
    }),
  );
}

/** Marks the first paint once the screen that calls it has been committed. */
export function useFirstPaintMark(): void {
  useEffect(() => markFirstPaint(), []);
}

export function resetFirstPaintForTests(): void {
  marked = false;
}
