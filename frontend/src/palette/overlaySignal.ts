// The palette and the search never show at once: opening one closes the other.

type Overlay = "palette" | "search";
const listeners = new Set<(opened: Overlay) => void>();

export function announceOpen(opened: Overlay): void {
  for (const fn of [...listeners]) fn(opened);
}

export function onOverlayOpen(fn: (opened: Overlay) => void): () => void {
  listeners.add(fn);
  return () => {
    listeners.delete(fn);
  };
}
