import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { useCallback, useMemo, useRef, type ReactNode } from "react";
import { localDate } from "../client/dates";
import type { FeedItem } from "../services/history/bursts";
import { useNow } from "../services/history/useNow";
import { dayHeading, daySections, destinationOf, type Destination } from "./feed";
import { FeedRow } from "./FeedRow";

type Row = { kind: "day"; key: string; heading: string } | { kind: "item"; key: string; item: FeedItem };

/**
 * The feed as one virtual list of day headings and rows, so that thousands
 * of loaded changes scroll smoothly; the heading of the day at the top stays
 * drawn there. `footer` (the button for older changes, or the empty text)
 * follows the list.
 */
export function HistoryFeed({ items, onOpen, footer }: { items: readonly FeedItem[]; onOpen(destination: Destination): void; footer: ReactNode }) {
  const scroller = useRef<HTMLDivElement>(null);
  const now = useNow();
  // "Today" moves on at midnight, so the headings follow the clock too.
  const day = localDate(new Date(now));
  const rows = useMemo<Row[]>(() => {
    const today = new Date();
    return daySections(items).flatMap((section) => [
      { kind: "day" as const, key: `day-${section.day}`, heading: dayHeading(section.day, today) },
      ...section.items.map((item) => ({ kind: "item" as const, key: item.key, item })),
    ]);
  }, [items, day]);
  const headings = useMemo(() => rows.flatMap((row, index) => (row.kind === "day" ? [index] : [])), [rows]);
  const activeHeading = useRef(0);

  const rangeExtractor = useCallback(
    (range: Range) => {
      activeHeading.current = headings.findLast((index) => index <= range.startIndex) ?? 0;
      return [...new Set([activeHeading.current, ...defaultRangeExtractor(range)])].sort((a, b) => a - b);
    },
    [headings],
  );

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => (rows[index].kind === "day" ? 36 : 52),
    getItemKey: (index) => rows[index].key,
    rangeExtractor,
    overscan: 8,
  });

  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-auto">
      <div role="list" className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((virtual) => {
          const row = rows[virtual.index];
          const sticky = row.kind === "day" && activeHeading.current === virtual.index;
          return (
            <div
              key={virtual.key}
              data-index={virtual.index}
              ref={virtualizer.measureElement}
              role="listitem"
              className={row.kind === "day" ? "z-10 w-full bg-background" : "w-full px-2"}
              style={sticky ? { position: "sticky", top: 0 } : { position: "absolute", top: 0, left: 0, transform: `translateY(${virtual.start}px)` }}
            >
              {row.kind === "day" ? (
                <h3 className="border-b px-6 py-2 text-sm font-semibold text-muted-foreground">{row.heading}</h3>
              ) : (
                <FeedRow item={row.item} now={now} onOpen={openerOf(row.item, onOpen)} />
              )}
            </div>
          );
        })}
      </div>
      {footer}
    </div>
  );
}

function openerOf(item: FeedItem, onOpen: (destination: Destination) => void): (() => void) | null {
  const destination = destinationOf(item);
  return destination ? () => onOpen(destination) : null;
}
