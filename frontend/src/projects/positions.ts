// Where a new or moved item goes among its siblings. Positions are integers
// with gaps; when no gap is left the siblings are renumbered 1000, 2000, …
// first, and the position is worked out again on the new numbers.
import { compareSiblings, type ScheduleItem } from "./schedule";

export interface Renumber {
  uuid: string;
  position: number;
}

/** A position together with the renumbering that has to be sent before it. */
export interface PositionPlan {
  renumber: Renumber[];
  position: number;
}

export const STEP = 1000;

/** A position strictly between p and n (either may be missing), or null when there is no room. */
export function midpoint(p: number | null, n: number | null): number | null {
  if (p === null && n === null) return STEP;
  if (p === null) return n! > 1 ? Math.floor(n! / 2) : null;
  if (n === null) return p + STEP;
  const m = Math.floor((p + n) / 2);
  return p < m && m < n ? m : null;
}

/** The children of `parentUuid` (null: the top level) in sibling order, leaving out `except`. */
export function siblingsOf<T extends ScheduleItem>(items: readonly T[], parentUuid: string | null, except?: string): T[] {
  return items.filter((i) => i.parentUuid === parentUuid && i.uuid !== except).sort(compareSiblings);
}

function renumbered(siblings: readonly ScheduleItem[]): Renumber[] {
  return siblings.map((s, i) => ({ uuid: s.uuid, position: (i + 1) * STEP }));
}

/**
 * The position after `afterUuid` among `siblings` (null: at the end). A
 * sibling that is not found gives 1000.
 */
export function positionAfter(siblings: readonly ScheduleItem[], afterUuid: string | null): PositionPlan {
  if (afterUuid === null) {
    const last = siblings.at(-1);
    return { renumber: [], position: last ? last.position + STEP : STEP };
  }
  const at = siblings.findIndex((s) => s.uuid === afterUuid);
  if (at < 0) return { renumber: [], position: STEP };
  const m = midpoint(siblings[at].position, siblings[at + 1]?.position ?? null);
  if (m !== null) return { renumber: [], position: m };
  const renumber = renumbered(siblings);
  const again = midpoint(renumber[at].position, renumber[at + 1]?.position ?? null);
  return { renumber, position: again ?? (siblings.length + 1) * STEP };
}

/** The position before `beforeUuid` among `siblings`; a sibling that is not found gives 1000. */
export function positionBefore(siblings: readonly ScheduleItem[], beforeUuid: string): PositionPlan {
  const at = siblings.findIndex((s) => s.uuid === beforeUuid);
  if (at < 0) return { renumber: [], position: STEP };
  const m = midpoint(siblings[at - 1]?.position ?? null, siblings[at].position);
  if (m !== null) return { renumber: [], position: m };
  const renumber = renumbered(siblings);
  const again = midpoint(renumber[at - 1]?.position ?? null, renumber[at].position);
  return { renumber, position: again ?? STEP };
}

/**
 * Positions for `count` top-level pasted lines after `anchorUuid` among
 * `siblings` (null: at the end): spread evenly over the gap to the next
 * sibling, or, when the gap is too small, after renumbering every sibling
 * with room for them all.
 */
export function pastePositions(siblings: readonly ScheduleItem[], anchorUuid: string | null, count: number): { renumber: Renumber[]; positions: number[] } {
  const at = anchorUuid === null ? -1 : siblings.findIndex((s) => s.uuid === anchorUuid);
  const anchored = anchorUuid !== null && at >= 0;
  const c = anchored ? siblings[at].position : (siblings.at(-1)?.position ?? 0);
  const next = anchored ? siblings[at + 1] : undefined;
  const series = (base: number, step: number) => Array.from({ length: count }, (_, i) => base + step * (i + 1));
  if (!next) return { renumber: [], positions: series(c, STEP) };
  const gap = next.position - c;
  if (gap > count) return { renumber: [], positions: series(c, Math.floor(gap / (count + 1))) };
  const spread = STEP * (count + 1);
  const renumber = siblings.map((s, i) => ({ uuid: s.uuid, position: (i + 1) * spread }));
  return { renumber, positions: series((at + 1) * spread, STEP) };
}
