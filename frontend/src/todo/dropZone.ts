// Where a drop lands on a row, from the pointer's height in it.

export type Zone = "before" | "after" | "into";

/** "before" in the upper half of a row of height `h`, "after" in the lower. */
export function halfZone(y: number, h: number): "before" | "after" {
  return y < h / 2 ? "before" : "after";
}

/** "before" in the upper third, "after" in the lower third, "into" between. */
export function thirdZone(y: number, h: number): Zone {
  if (y < h / 3) return "before";
  if (y > (2 * h) / 3) return "after";
  return "into";
}

/**
 * The zone for a list dragged over a sidebar row, or null when the row does
 * not take it. A group is only placed beside top-level rows, never inside.
 */
export function listDropZone(draggedIsGroup: boolean, targetIsTopLevel: boolean, y: number, h: number): Zone | null {
  if (draggedIsGroup) return targetIsTopLevel ? halfZone(y, h) : null;
  return thirdZone(y, h);
}
