import { useVirtualizer } from "@tanstack/react-virtual";
import { useEffect, useRef, type ReactNode } from "react";

interface OverlayRowsProps<T> {
  label: string;
  rows: readonly T[];
  selected: number;
  rowId(index: number): string;
  onHover(index: number): void;
  onChoose(index: number): void;
  render(row: T, selected: boolean): ReactNode;
  /** a row's height before it was measured */
  rowHeight: number;
}

/**
 * The rows under an overlay's input; the selected one is kept in view. Only
 * the rows in view are drawn: a search can answer hundreds of hits.
 */
export function OverlayRows<T>({ label, rows, selected, rowId, onHover, onChoose, render, rowHeight }: OverlayRowsProps<T>) {
  const box = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => box.current,
    estimateSize: () => rowHeight,
    getItemKey: rowId,
    overscan: 6,
    paddingStart: 4,
    paddingEnd: 4,
    initialRect: { width: 576, height: 560 },
  });
  useEffect(() => {
    if (selected >= 0 && selected < rows.length) virtualizer.scrollToIndex(selected, { align: "auto" });
  }, [selected, rows, virtualizer]);
  return (
    <div ref={box} id="overlay-rows" role="listbox" aria-label={label} className="relative min-h-0 flex-1 overflow-y-auto">
      <div style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((v) => (
          <div
            key={v.key}
            id={rowId(v.index)}
            data-index={v.index}
            ref={virtualizer.measureElement}
            role="option"
            aria-selected={v.index === selected}
            className={`absolute inset-x-1 top-0 flex cursor-pointer items-center gap-3 rounded-md px-3 py-2 text-sm ${
              v.index === selected ? "bg-accent text-accent-foreground" : ""
            }`}
            style={{ transform: `translateY(${v.start}px)` }}
            onMouseMove={() => v.index !== selected && onHover(v.index)}
            // the input keeps the focus while a row is clicked
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => onChoose(v.index)}
          >
            {render(rows[v.index], v.index === selected)}
          </div>
        ))}
      </div>
    </div>
  );
}

/** A line of quiet text in place of rows. */
export function OverlayNote({ children }: { children: ReactNode }) {
  return <p className="px-4 py-6 text-center text-sm text-muted-foreground">{children}</p>;
}
