import type { ComponentType } from "react";

// One component per colour, made the first time the colour is met and
// reused after, so long day sheets and sidebars do not remake their marks.
const dots = new Map<string, ComponentType>();

/** The round mark of a calendar's colour. */
export function calendarDot(color: string): ComponentType {
  let Dot = dots.get(color);
  if (!Dot) {
    Dot = function CalendarDot() {
      return <span aria-hidden className="inline-block size-2.5 shrink-0 rounded-full" style={{ background: color }} />;
    };
    dots.set(color, Dot);
  }
  return Dot;
}
