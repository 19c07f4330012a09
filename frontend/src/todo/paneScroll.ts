import { createContext, useContext, useEffect, useMemo, useState } from "react";

/**
 * The task pane's scrolling element, which every area's virtualized tree
 * scrolls with, and a count that moves on whenever the pane's content
 * changes size, since a tree's place in the pane moves with what is above it.
 */
export interface PaneScroll {
  element: HTMLElement | null;
  layout: number;
  /**
   * The height of one task row, measured by whichever tree has a row in the
   * page: every row is one line high, and a tree far from the view that
   * kept its own estimate would move every tree below it once measured.
   */
  rowHeight: number;
  setRowHeight(height: number): void;
}

/** A row's height before one is measured: one line of text with its padding. */
export const ROW_ESTIMATE = 34;

export const PaneScrollContext = createContext<PaneScroll>({ element: null, layout: 0, rowHeight: ROW_ESTIMATE, setRowHeight: () => {} });

export const usePaneScroll = () => useContext(PaneScrollContext);

/** The pane's scroll state for `element`, whose first child holds the content. */
export function usePaneScrollState(element: HTMLElement | null): PaneScroll {
  const [layout, setLayout] = useState(0);
  const [rowHeight, setRowHeight] = useState(ROW_ESTIMATE);
  useEffect(() => {
    const content = element?.firstElementChild;
    if (!content || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setLayout((n) => n + 1));
    observer.observe(content);
    return () => observer.disconnect();
  }, [element]);
  return useMemo(() => ({ element, layout, rowHeight, setRowHeight }), [element, layout, rowHeight]);
}
