import { useEffect, useRef, type ReactNode } from "react";

interface OverlayRowsProps<T> {
  label: string;
  rows: readonly T[];
  selected: number;
  rowId(index: number): string;
  onHover(index: number): void;
  onChoose(index: number): void;
  render(row: T, selected: boolean): ReactNode;
}

/** The rows under an overlay's input; the selected one is kept in view. */
export function OverlayRows<T>({ label, rows, selected, rowId, onHover, onChoose, render }: OverlayRowsProps<T>) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>('[aria-selected="true"]')?.scrollIntoView?.({ block: "nearest" });
  }, [selected, rows]);
  return (
    <div ref={box} id="overlay-rows" role="listbox" aria-label={label} className="min-h-0 flex-1 overflow-y-auto p-1">
      {rows.map((row, index) => (
        <div
          key={rowId(index)}
          id={rowId(index)}
          role="option"
          aria-selected={index === selected}
          className={`flex cursor-pointer items-center gap-3 rounded-md px-3 py-2 text-sm ${index === selected ? "bg-accent text-accent-foreground" : ""}`}
          onMouseMove={() => index !== selected && onHover(index)}
          // the input keeps the focus while a row is clicked
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => onChoose(index)}
        >
          {render(row, index === selected)}
        </div>
      ))}
    </div>
  );
}

/** A line of quiet text in place of rows. */
export function OverlayNote({ children }: { children: ReactNode }) {
  return <p className="px-4 py-6 text-center text-sm text-muted-foreground">{children}</p>;
}
