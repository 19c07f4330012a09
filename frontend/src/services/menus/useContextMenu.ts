import { useCallback, useState } from "react";

export interface OpenMenu<T> {
  x: number;
  y: number;
  target: T;
}

/**
 * The state of one menu opened at the pointer: `openAt` (a contextmenu
 * handler; the browser's own menu is suppressed) records where and for what,
 * `close` forgets it.
 */
export function useContextMenu<T>() {
  const [menu, setMenu] = useState<OpenMenu<T> | null>(null);
  const openAt = useCallback((event: { clientX: number; clientY: number; preventDefault(): void }, target: T) => {
    event.preventDefault();
    setMenu({ x: event.clientX, y: event.clientY, target });
  }, []);
  const close = useCallback(() => setMenu(null), []);
  return { menu, openAt, close };
}
