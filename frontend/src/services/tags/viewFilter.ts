// The view filter's values: reading them leniently from storage, comparing
// them, the list of recent filters and dropping tags that no longer exist.

export interface ViewFilter {
  include: string[];
  exclude: string[];
}

export const EMPTY_FILTER: ViewFilter = Object.freeze({ include: [], exclude: [] }) as ViewFilter;

export const MAX_RECENTS = 3;

export const isEmptyFilter = (f: ViewFilter): boolean => f.include.length === 0 && f.exclude.length === 0;

/** Number of tags the filter names (included plus excluded). */
export const filterSize = (f: ViewFilter): number => f.include.length + f.exclude.length;

function sameMembers(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  const sa = new Set(a);
  const sb = new Set(b);
  return a.every((x) => sb.has(x)) && b.every((x) => sa.has(x));
}

/** Equal whatever the order of either list. */
export function filtersEqual(a: ViewFilter, b: ViewFilter): boolean {
  return sameMembers(a.include, b.include) && sameMembers(a.exclude, b.exclude);
}

const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);

/** A parsed value as a filter: anything but a plain object is empty; lists keep only their texts. */
export function filterFrom(value: unknown): ViewFilter {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return EMPTY_FILTER;
  const record = value as Record<string, unknown>;
  return { include: texts(record.include), exclude: texts(record.exclude) };
}

function parse(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The stored filter; unreadable text gives the empty filter. */
export function readFilter(text: string | null): ViewFilter {
  return filterFrom(parse(text));
}

/** The stored recents: the readable, non-empty members of a JSON array, at most three. */
export function readRecents(text: string | null): ViewFilter[] {
  const value = parse(text);
  if (!Array.isArray(value)) return [];
  return value
    .map(filterFrom)
    .filter((f) => !isEmptyFilter(f))
    .slice(0, MAX_RECENTS);
}

/** The recents after `replaced` gave way to another filter (unchanged when it was empty). */
export function pushRecent(recents: readonly ViewFilter[], replaced: ViewFilter): ViewFilter[] {
  if (isEmptyFilter(replaced)) return [...recents];
  return [replaced, ...recents.filter((r) => !filtersEqual(r, replaced))].slice(0, MAX_RECENTS);
}

/** The filter without tags that no longer exist; the same object when nothing was dropped. */
export function pruneFilter(filter: ViewFilter, tags: ReadonlySet<string>): ViewFilter {
  const include = filter.include.filter((u) => tags.has(u));
  const exclude = filter.exclude.filter((u) => tags.has(u));
  if (include.length === filter.include.length && exclude.length === filter.exclude.length) return filter;
  return { include, exclude };
}

/**
 * The recents without tags that no longer exist, without the recents that
 * became empty and, when anything changed, without repeats (the first
 * stays); the same array when nothing changed.
 */
export function pruneRecents(recents: readonly ViewFilter[], tags: ReadonlySet<string>): readonly ViewFilter[] {
  const pruned = recents.map((r) => pruneFilter(r, tags));
  if (pruned.every((r, i) => r === recents[i])) return recents;
  const kept: ViewFilter[] = [];
  for (const r of pruned) {
    if (!isEmptyFilter(r) && !kept.some((k) => filtersEqual(k, r))) kept.push(r);
  }
  return kept;
}

/** The filter with `tag` moved to `state` (appended to that list, taken out of both). */
export function withTagState(filter: ViewFilter, tag: string, state: "include" | "exclude" | "off"): ViewFilter {
  const include = filter.include.filter((u) => u !== tag);
  const exclude = filter.exclude.filter((u) => u !== tag);
  if (state === "include") include.push(tag);
  if (state === "exclude") exclude.push(tag);
  return { include, exclude };
}

/** Where a tag stands in the filter. */
export function tagState(filter: ViewFilter, tag: string): "include" | "exclude" | "off" {
  if (filter.include.includes(tag)) return "include";
  if (filter.exclude.includes(tag)) return "exclude";
  return "off";
}

/** The next state when a tag's row is pressed: off → include → exclude → off. */
export const nextTagState = (state: "include" | "exclude" | "off") =>
  state === "off" ? "include" : state === "include" ? "exclude" : "off";
