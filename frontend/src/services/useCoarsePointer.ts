import { useSyncExternalStore } from "react";

const QUERY = "(pointer: coarse)";

function media(): MediaQueryList | null {
  try {
    return window.matchMedia(QUERY);
  } catch {
    return null;
  }
}

function subscribe(fn: () => void): () => void {
  const list = media();
  list?.addEventListener("change", fn);
  return () => list?.removeEventListener("change", fn);
}

/** True while the main pointer is a coarse one (a finger on a touch screen). */
export function useCoarsePointer(): boolean {
  return useSyncExternalStore(subscribe, () => media()?.matches ?? false);
}
