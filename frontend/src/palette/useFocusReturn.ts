import { useCallback, useRef } from "react";

/**
 * Remembers what had the focus when an overlay opened, and gives it back
 * when the overlay has gone, unless the way it closed said not to.
 */
export function useFocusReturn() {
  const saved = useRef<HTMLElement | null>(null);
  const giveBack = useRef(true);
  const remember = useCallback(() => {
    saved.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    giveBack.current = true;
  }, []);
  const keepAway = useCallback(() => {
    giveBack.current = false;
  }, []);
  const closed = useCallback(() => {
    const element = saved.current;
    saved.current = null;
    if (giveBack.current && element?.isConnected) element.focus();
  }, []);
  return { remember, keepAway, closed };
}
