import { useSyncExternalStore } from "react";

export const NARROW_QUERY = "(width < 768px)";

function media(): MediaQueryList | null {
  try {
    return window.matchMedia(NARROW_QUERY);
  } catch {
    return null;
  }
}

function subscribe(fn: () => void): () => void {
  const list = media();
  list?.addEventListener("change", fn);
  return () => list?.removeEventListener("change", fn);
}

/** True while the viewport is narrower than 768 CSS pixels. */
export function useNarrow(): boolean {
  return useSyncExternalStore(subscribe, () => media()?.matches ?? false);
}
