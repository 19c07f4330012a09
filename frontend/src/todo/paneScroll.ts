import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

/** Where one area's tree stands in the task pane's content. */
export interface TreePlace {
  /** Its top, in pixels from the top of the pane's content. */
  offset: number;
  /** Whether it is within reach of the view, and so renders its rows. */
  near: boolean;
}

/**
 * The task pane's scrolling element, which every area's virtualized tree
 * scrolls with, and the places of the trees in it, measured by the pane.
 */
export interface PaneScroll {
  element: HTMLElement | null;
  /**
   * The height of one task row, measured from whichever tree has a row in
   * the page: every row is one line high, and a tree far from the view that
   * kept its own estimate would move every tree below it once measured.
   */
  rowHeight: number;
  /** Hands `box`'s place to `onPlace` at every measurement of the pane, until the returned function runs. */
  track(box: HTMLElement, onPlace: (place: TreePlace) => void): () => void;
  /** Sizes every row from `row`, a row a tree just put in the page, while the pane has measured none. */
  measureRow(row: HTMLElement): void;
}

/** A row's height before one is measured: one line of text with its padding. */
export const ROW_ESTIMATE = 34;

/** How far beyond the view, in pixels, a tree already renders its rows. */
export const REACH = 800;

export const PaneScrollContext = createContext<PaneScroll>({
  element: null,
  rowHeight: ROW_ESTIMATE,
  track: () => () => {},
  measureRow: () => {},
});

export const usePaneScroll = () => useContext(PaneScrollContext);

/** Whether a box spanning `top` to `bottom` on screen is within reach of a view spanning `viewTop` to `viewBottom`. */
export const withinReach = (top: number, bottom: number, viewTop: number, viewBottom: number) =>
  bottom > viewTop - REACH && top < viewBottom + REACH;

/**
 * The pane's scroll state for `element`, whose first child holds the
 * content. After every render of the pane, whenever its content changes
 * size and at every frame of a scroll, the pane reads where each tree
 * stands in one pass, after every write of the commit, and hands each tree
 * its place: a tree reading its own place laid a long list's page out again
 * for each of its forty trees.
 */
export function usePaneScrollState(element: HTMLElement | null): PaneScroll {
  // a resize of the content (a section renamed, the window narrowed) moves the
  // trees below it without a render of the pane: this renders it again
  const [, setLayout] = useState(0);
  const [rowHeight, setRowHeight] = useState(ROW_ESTIMATE);
  const trees = useRef(new Map<HTMLElement, (place: TreePlace) => void>());
  const rowMeasured = useRef(false);

  useEffect(() => {
    const content = element?.firstElementChild;
    if (!content || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setLayout((n) => n + 1));
    observer.observe(content);
    return () => observer.disconnect();
  }, [element]);

  // Every tree's place, read in one pass after every write of the commit.
  const measure = useCallback(() => {
    if (!element || trees.current.size === 0) return;
    const view = element.getBoundingClientRect();
    const contentTop = view.top - element.scrollTop;
    let row: HTMLElement | null = null;
    const places: [(place: TreePlace) => void, TreePlace][] = [];
    for (const [box, onPlace] of trees.current) {
      const rect = box.getBoundingClientRect();
      places.push([onPlace, { offset: rect.top - contentTop, near: withinReach(rect.top, rect.bottom, view.top, view.bottom) }]);
      row ??= box.firstElementChild as HTMLElement | null;
    }
    const height = row?.offsetHeight ?? 0;
    if (height > 0) {
      rowMeasured.current = true;
      setRowHeight(height);
    }
    for (const [onPlace, place] of places) onPlace(place);
  }, [element]);

  // a parent's layout effect runs after its children's: every tree of this
  // commit has written its rows and registered its box by now
  useLayoutEffect(measure);

  // Scrolling brings trees within reach without a render of the pane: it is
  // measured again once a frame while the view moves. The pane alone says
  // where each tree is, so its last measurement, taken after the last
  // change of the content or the view, always holds.
  useEffect(() => {
    if (!element) return;
    let frame = 0;
    const onScroll = () => {
      if (frame === 0) frame = requestAnimationFrame(() => ((frame = 0), measure()));
    };
    element.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      element.removeEventListener("scroll", onScroll);
      cancelAnimationFrame(frame);
    };
  }, [element, measure]);

  const track = useCallback((box: HTMLElement, onPlace: (place: TreePlace) => void) => {
    trees.current.set(box, onPlace);
    return () => {
      trees.current.delete(box);
    };
  }, []);
  const measureRow = useCallback((row: HTMLElement) => {
    if (rowMeasured.current) return;
    const height = row.offsetHeight;
    if (height <= 0) return;
    rowMeasured.current = true;
    setRowHeight(height);
  }, []);
  return useMemo(() => ({ element, rowHeight, track, measureRow }), [element, rowHeight, track, measureRow]);
}
