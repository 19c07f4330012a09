import { useCallback, useSyncExternalStore } from "react";

function media(query: string): MediaQueryList | null {
  try {
    return window.matchMedia(query);
  } catch {
    return null;
  }
}

/** True while the CSS media query matches; false where the page cannot ask. */
export function useMediaQuery(query: string): boolean {
  const subscribe = useCallback(
    (fn: () => void) => {
      const list = media(query);
      list?.addEventListener("change", fn);
      return () => list?.removeEventListener("change", fn);
    },
    [query],
  );
  return useSyncExternalStore(subscribe, () => media(query)?.matches ?? false);
}
