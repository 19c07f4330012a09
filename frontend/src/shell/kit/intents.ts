// Navigation intents: one module (or the search) asks another to open an
// item. One page-wide slot holds the latest intent with its target pane;
// posting replaces it and tells every subscriber at once. A module takes an
// intent of its kind when no target was given, it gives no pane id, or the
// ids are equal; taking empties the slot.

export interface Intent {
  kind: string;
  [key: string]: unknown;
}

let slot: { intent: Intent; target: string | null } | null = null;
const subscribers = new Set<() => void>();

export function postIntent(intent: Intent, targetPaneId: string | null = null): void {
  slot = { intent, target: targetPaneId };
  for (const fn of [...subscribers]) fn();
}

export function takeIntent(kind: string, ownPaneId: string | null = null): Intent | null {
  if (!slot || slot.intent.kind !== kind) return null;
  if (slot.target !== null && ownPaneId !== null && slot.target !== ownPaneId) return null;
  const { intent } = slot;
  slot = null;
  return intent;
}

export function subscribeIntents(fn: () => void): () => void {
  subscribers.add(fn);
  return () => {
    subscribers.delete(fn);
  };
}

/** Empties the slot. For tests only. */
export function clearIntentsForTests(): void {
  slot = null;
  subscribers.clear();
}

// The search opener: the narrow header's "Search" button fires it; the
// global search listens.
const searchListeners = new Set<() => void>();

export function openSearch(): void {
  for (const fn of [...searchListeners]) fn();
}

export function onOpenSearch(fn: () => void): () => void {
  searchListeners.add(fn);
  return () => {
    searchListeners.delete(fn);
  };
}
