import { useLayoutEffect, useState, type RefObject } from "react";
import { gridRows } from "./entries";

/**
 * The height of one grid row: the scrolling grid area less its weekday
 * heading row, shared by the rows. 0 until measured; measured again
 * whenever the area changes size.
 */
export function useCellHeight(area: RefObject<HTMLElement | null>, heading: RefObject<HTMLElement | null>, cells: number): number {
  const [height, setHeight] = useState(0);
  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    const measure = () => {
      const rest = element.clientHeight - (heading.current?.offsetHeight ?? 0);
      setHeight(Math.max(0, rest / gridRows(cells)));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [area, heading, cells]);
  return height;
}
