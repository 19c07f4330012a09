// The page-wide "start the guided tour" signal: the command palette and the
// settings button fire it, the tour provider listens.

const listeners = new Set<() => void>();

export function startGuidedTour(): void {
  for (const fn of [...listeners]) fn();
}

export function onStartGuidedTour(fn: () => void): () => void {
  listeners.add(fn);
  return () => {
    listeners.delete(fn);
  };
}
