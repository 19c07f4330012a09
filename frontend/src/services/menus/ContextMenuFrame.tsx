import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { placeMenu } from "./placement";

export interface ContextMenuFrameProps {
  /** where the pointer was pressed, in window coordinates */
  x: number;
  y: number;
  /** the menu's accessible label */
  label: string;
  onClose: () => void;
  children: ReactNode;
}

const ITEMS = '[role="menuitem"]:not([disabled]):not([aria-disabled="true"])';

/**
 * The frame of a menu opened at the pointer: placed in the document body at
 * the pointer, kept inside the window, and closed by Escape, by a scroll
 * outside it and by a press or right-click outside it. Arrow keys move
 * between its items; the first item takes the focus, and the focus goes back
 * where it was when the menu closes.
 */
export function ContextMenuFrame({ x, y, label, onClose, children }: ContextMenuFrameProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    const box = node.getBoundingClientRect();
    setPlace(placeMenu(x, y, { width: box.width, height: box.height }, { width: window.innerWidth, height: window.innerHeight }));
  }, [x, y]);

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const first = ref.current?.querySelector<HTMLElement>(ITEMS);
    (first ?? ref.current)?.focus();
    const outside = (e: Event) => !(e.target instanceof Node && ref.current?.contains(e.target));
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      closeRef.current();
    };
    const onOutside = (e: Event) => {
      if (outside(e)) closeRef.current();
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("mousedown", onOutside, true);
    document.addEventListener("contextmenu", onOutside, true);
    window.addEventListener("scroll", onOutside, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("mousedown", onOutside, true);
      document.removeEventListener("contextmenu", onOutside, true);
      window.removeEventListener("scroll", onOutside, true);
      if (before && document.contains(before)) before.focus();
    };
  }, []);

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp" && e.key !== "Home" && e.key !== "End") return;
    const items = [...(ref.current?.querySelectorAll<HTMLElement>(ITEMS) ?? [])];
    if (items.length === 0) return;
    e.preventDefault();
    const at = items.indexOf(document.activeElement as HTMLElement);
    const next =
      e.key === "Home" ? 0 : e.key === "End" ? items.length - 1 : e.key === "ArrowDown" ? (at + 1) % items.length : (at - 1 + items.length) % items.length;
    items[next].focus();
  };

  return createPortal(
    <div
      ref={ref}
      role="menu"
      aria-label={label}
      tabIndex={-1}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => e.preventDefault()}
      style={{ left: place?.left ?? x, top: place?.top ?? y, visibility: place ? "visible" : "hidden" }}
      className="fixed z-50 max-h-[calc(100vh-16px)] min-w-44 overflow-auto rounded-lg border bg-popover p-1 text-sm text-popover-foreground shadow-lg outline-none"
    >
      {children}
    </div>,
    document.body,
  );
}

/** One entry of a menu opened at the pointer. */
export function MenuItem({
  onSelect,
  disabled,
  destructive,
  indent = 0,
  children,
}: {
  onSelect: () => void;
  disabled?: boolean;
  destructive?: boolean;
  /** left padding in rem */
  indent?: number;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      disabled={disabled}
      style={indent ? { paddingLeft: `${indent}rem` } : undefined}
      className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left outline-none hover:bg-accent focus-visible:bg-accent disabled:pointer-events-none disabled:opacity-50 ${
        destructive ? "text-destructive" : ""
      }`}
      onClick={onSelect}
    >
      {children}
    </button>
  );
}

/** A small heading inside a menu opened at the pointer. */
export function MenuHeading({ children }: { children: ReactNode }) {
  return <div className="px-2 pb-1 pt-2 text-xs font-medium uppercase tracking-wide text-muted-foreground">{children}</div>;
}
