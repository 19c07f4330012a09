import { useEffect, type ReactNode } from "react";

export interface SheetItem {
  /** Who the item stands for: labels may repeat (two events of one title, two lists of one name). */
  key: string;
  label: string;
  icon?: ReactNode;
  destructive?: boolean;
  /** the sheet stays open after this item */
  keepOpen?: boolean;
  onSelect: () => void;
}

/** A sheet that slides up from the bottom over a dimmed page: title, items and "Cancel". */
export function ActionSheet({ open, title, items, onClose }: { open: boolean; title?: string; items: SheetItem[]; onClose: () => void }) {
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, onClose]);
  if (!open) return null;
  return (
    <div
      className="fixed inset-0 z-50 flex items-end bg-black/40"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-label={title ?? "Actions"} className="w-full space-y-1 rounded-t-2xl bg-popover p-3 pb-safe-bottom text-popover-foreground">
        {title && <p className="px-3 py-2 text-sm font-semibold">{title}</p>}
        {items.map((item) => (
          <button
            key={item.key}
            type="button"
            className={`flex w-full items-center gap-3 rounded-lg px-3 py-2.5 text-left text-sm hover:bg-accent ${item.destructive ? "text-destructive" : ""}`}
            onClick={() => {
              item.onSelect();
              if (!item.keepOpen) onClose();
            }}
          >
            {item.icon}
            {item.label}
          </button>
        ))}
        <button type="button" className="mt-1 w-full rounded-lg border px-3 py-2.5 text-sm" onClick={onClose}>
          Cancel
        </button>
      </div>
    </div>
  );
}
