import type { FeedItem } from "./bursts";
import { firstEntry } from "./bursts";
import { entryTime, originText, relativeTime } from "./time";

/** The parts of an item's line under its sentence: when, where and from which device. */
export function itemMeta(item: FeedItem, now: number): { time: string; scope: string | null; origin: string | null } {
  const entry = firstEntry(item);
  return { time: relativeTime(entryTime(entry.opTimestamp), now), scope: item.rendering.scope, origin: originText(entry) };
}

/** Joins the non-empty parts with " · ", a scope reading "in " + its name. */
export function metaLine(parts: readonly (string | null)[]): string {
  return parts.filter((p): p is string => !!p).join(" · ");
}

export const inScope = (scope: string | null) => (scope ? `in ${scope}` : null);
