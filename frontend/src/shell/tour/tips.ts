// Which tip, if any, the scheduler shows now.

import type { Tip } from "./steps";
import type { TourState } from "./tourState";
import {
  AFTER_TIP_MS,
  AFTER_TOUR_MS,
  MAX_SHOWS,
  SECOND_SHOW_AFTER_MS,
  THIRD_SHOW_AFTER_MS,
} from "./texts";

export interface TipContext {
  now: number;
  module: string | null;
  narrow: boolean;
}

/** True when the tip's own record allows another show at `now`. */
export function scheduleAllows(shows: readonly number[], now: number): boolean {
  const last = shows.length > 0 ? Math.max(...shows) : 0;
  switch (shows.length) {
    case 0:
      return true;
    case 1:
      return now - last >= SECOND_SHOW_AFTER_MS;
    case 2:
      return now - last >= THIRD_SHOW_AFTER_MS;
    default:
      return false;
  }
}

/** The tip to show, or null: quiet periods first, then the eligible tip with the fewest shows (ties in table order). */
export function chooseTip(tips: readonly Tip[], state: TourState, ctx: TipContext): Tip | null {
  if (state.tourCompletedAt !== undefined && ctx.now - state.tourCompletedAt < AFTER_TOUR_MS) return null;
  if (state.lastTipAt !== undefined && ctx.now - state.lastTipAt < AFTER_TIP_MS) return null;
  let best: Tip | null = null;
  let bestShows = Infinity;
  for (const tip of tips) {
    if (tip.module !== "any" && tip.module !== ctx.module) continue;
    if (tip.only === "wide" && ctx.narrow) continue;
    if (tip.only === "narrow" && !ctx.narrow) continue;
    const record = state.tips[tip.id];
    const shows = record?.shows ?? [];
    if (record?.retired || shows.length >= MAX_SHOWS) continue;
    if (!scheduleAllows(shows, ctx.now)) continue;
    if (shows.length < bestShows) {
      best = tip;
      bestShows = shows.length;
    }
  }
  return best;
}

/** The state after showing `tip` at `now`: its show appended (the third retires it) and the last tip time. */
export function recordShow(state: TourState, tipId: string, now: number): TourState {
  const shows = [...(state.tips[tipId]?.shows ?? []), now];
  const record = shows.length >= MAX_SHOWS ? { shows, retired: true as const } : { ...state.tips[tipId], shows };
  return { ...state, lastTipAt: now, tips: { ...state.tips, [tipId]: record } };
}

export function retireTip(state: TourState, tipId: string): TourState {
  const shows = state.tips[tipId]?.shows ?? [];
  return { ...state, tips: { ...state.tips, [tipId]: { shows, retired: true } } };
}
