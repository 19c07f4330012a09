import { useEffect, useRef } from "react";

/**
 * Calls `handler` for the keys `matches` accepts, on the window before
 * anything else sees them, and keeps them from going further (the browser's
 * own find included).
 */
export function useWindowKey(matches: (e: KeyboardEvent) => boolean, handler: () => void): void {
  const latest = useRef({ matches, handler });
  latest.current = { matches, handler };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!latest.current.matches(e)) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      latest.current.handler();
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, []);
}
