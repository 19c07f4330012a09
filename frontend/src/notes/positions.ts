// Where a dragged page lands among its new siblings: a position between two
// neighbours when one fits, else a renumbering of the whole sibling list.

export type DropZone = "before" | "after" | "into";

export interface PositionedPage {
  uuid: string;
  parentUuid: string | null;
  position: number;
}

/**
 * The drop zone from the pointer's offset `y` in a row of height `h`: always
 * "into" with a tag filter or a row without height, else the top third is
 * "before", the bottom third "after" and the middle "into".
 */
export function dropZone(y: number, h: number, filtered: boolean): DropZone {
  if (filtered || h <= 0) return "into";
  if (y < h / 3) return "before";
  if (y > (2 * h) / 3) return "after";
  return "into";
}

/** A position strictly between the neighbours `a` (lower) and `b` (upper), or null when none fits. */
export function positionBetween(a: number | null, b: number | null): number | null {
  if (a === null && b === null) return 1000;
  if (a === null) return b! > 1 ? Math.floor(b! / 2) : null;
  if (b === null) return a + 1000;
  const m = Math.floor((a + b) / 2);
  return a < m && m < b ? m : null;
}

/** The position of a page re-parented under `target`: after its last other child, or 1000. */
export function positionUnder(pages: readonly PositionedPage[], moved: string, target: string): number {
  let last: PositionedPage | null = null;
  for (const p of pages) if (p.parentUuid === target && p.uuid !== moved) last = p;
  return last ? last.position + 1000 : 1000;
}

export interface ReorderPlan {
  /** the parent to move to first, when it differs (undefined: stays) */
  parent?: string | null;
  /** one position for the moved page, or the renumbering in order */
  writes: { uuid: string; position: number }[];
}

/** How to put `moved` before or after `target` among the target's siblings (in list order). */
export function planReorder(pages: readonly PositionedPage[], moved: string, target: string, zone: "before" | "after"): ReorderPlan | null {
  const movedPage = pages.find((p) => p.uuid === moved);
  const targetPage = pages.find((p) => p.uuid === target);
  if (!movedPage || !targetPage || moved === target) return null;
  const parent = targetPage.parentUuid;
  const siblings = pages.filter((p) => p.parentUuid === parent && p.uuid !== moved);
  const at = siblings.findIndex((p) => p.uuid === target);
  const [lower, upper] = zone === "before" ? [siblings[at - 1], siblings[at]] : [siblings[at], siblings[at + 1]];
  const position = positionBetween(lower?.position ?? null, upper?.position ?? null);
  const plan: ReorderPlan = { writes: [] };
  if (movedPage.parentUuid !== parent) plan.parent = parent;
  if (position !== null) {
    plan.writes = [{ uuid: moved, position }];
  } else {
    const order = siblings.map((p) => p.uuid);
    order.splice(zone === "before" ? at : at + 1, 0, moved);
    plan.writes = order.map((uuid, i) => ({ uuid, position: (i + 1) * 1000 }));
  }
  return plan;
}
