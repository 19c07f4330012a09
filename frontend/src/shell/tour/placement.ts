// Where the tour's card goes beside its anchor on a wide screen.

import { CARD_GAP, CARD_MARGIN } from "./texts";

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

const clamp = (x: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, x));

/** Below the anchor when the card fits there, else above, else below pulled back into the window. */
export function placeCard(anchor: Box, card: { width: number; height: number }, view: Viewport): { left: number; top: number } {
  const left = clamp(anchor.left, CARD_MARGIN, view.width - card.width - CARD_MARGIN);
  const below = anchor.top + anchor.height + CARD_GAP;
  const above = anchor.top - CARD_GAP - card.height;
  let top: number;
  if (below + card.height <= view.height - CARD_MARGIN) top = below;
  else if (above >= CARD_MARGIN) top = above;
  else top = clamp(below, CARD_MARGIN, view.height - card.height - CARD_MARGIN);
  // a card wider than the window still starts inside it
  return { left: Math.max(CARD_MARGIN, left), top: Math.max(CARD_MARGIN, top) };
}

/** True when two rectangles differ by 1 pixel or more on any edge. */
export function moved(a: Box | null, b: Box | null): boolean {
  if (!a || !b) return a !== b;
  return (
    Math.abs(a.left - b.left) >= 1 ||
    Math.abs(a.top - b.top) >= 1 ||
    Math.abs(a.width - b.width) >= 1 ||
    Math.abs(a.height - b.height) >= 1
  );
}
