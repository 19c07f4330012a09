// The two window-wide keys: Ctrl+Space for the palette, Ctrl+F or Cmd+F for
// the search. Cmd+Space belongs to the system's own launcher on a Mac.

export type KeyLike = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey" | "repeat" | "isComposing">;

const live = (e: KeyLike) => !e.repeat && !e.isComposing;

export function isPaletteKey(e: KeyLike): boolean {
  return live(e) && e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey && (e.code === "Space" || e.key === " ");
}

export function isSearchKey(e: KeyLike): boolean {
  return live(e) && (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && e.key.toLowerCase() === "f";
}

/** The row after (or before) `index` among `count`, wrapping at both ends. */
export function stepSelection(index: number, count: number, delta: 1 | -1): number {
  if (count === 0) return 0;
  return (((index + delta) % count) + count) % count;
}
